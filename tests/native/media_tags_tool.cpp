// media_tags: prints and writes tags with the host's media code, for the comparison
// with an independent tag library.
//   media_tags read FILE               "info NAME=VALUE", "length SECONDS", then one
//                                      "meta NAME=VALUE" line per value, in order
//   media_tags write FILE NAME=VALUE…  replaces the file's tags with these fields
//                                      (a repeated name adds a value)
// Exit code 0, or 1 with the error on stderr.
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "frame/file_info_impl.h"
#include "host/media/media_formats.h"

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "read") != 0 && std::strcmp(argv[1], "write") != 0)) {
        std::fprintf(stderr, "usage: media_tags read FILE | media_tags write FILE NAME=VALUE...\n");
        return 2;
    }
    try {
        file_info_impl info;
        if (std::strcmp(argv[1], "write") == 0) {
            for (int i = 3; i < argc; ++i) {
                std::string field = argv[i];
                size_t equals = field.find('=');
                if (equals == std::string::npos) throw std::invalid_argument("not NAME=VALUE: " + field);
                info.meta_add_value(field.substr(0, equals).c_str(), field.substr(equals + 1).c_str());
            }
            media_write_tags(argv[2], info);
            return 0;
        }
        media_read_info(argv[2], info);
        for (size_t i = 0; i < info.info_get_count(); ++i)
            std::printf("info %s=%s\n", info.info_enum_name(i), info.info_enum_value(i));
        std::printf("length %.6f\n", info.get_length());
        for (size_t f = 0; f < info.meta_get_count(); ++f)
            for (size_t v = 0; v < info.meta_enum_value_count(f); ++v)
                std::printf("meta %s=%s\n", info.meta_enum_name(f), info.meta_enum_value(f, v));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "media_tags: %s\n", e.what());
        return 1;
    }
}

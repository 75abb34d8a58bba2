// settings-file FILE NAME=VALUE...: writes the configuration stream of the assignments
// (see settings_file.h) to FILE, replacing it.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "settings_file.h"

// Exit code 2 means a usage or assignment error, 1 a failed write and 0 success. With only FILE
// given, the assignment list is empty and no records are written to it.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: settings-file FILE NAME=VALUE...\n");
        return 2;
    }
    std::vector<uint8_t> stream;
    try {
        // The stream is built completely before the file is opened, so a bad assignment leaves an
        // existing FILE untouched.
        stream = settings_stream(std::vector<std::string>(argv + 2, argv + argc));
    } catch (const settings_assignment_error& e) {
        std::fprintf(stderr, "settings-file: %s\n", e.what());
        return 2;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    file.close();
    // The state is checked after close, so a failure to open, to write or to flush all show up
    // here.
    if (!file) {
        std::fprintf(stderr, "settings-file: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// Feeds arbitrary bytes to the MP3 and the FLAC reader (each input to both): the
// leading ID3v2 tag, frame headers, Xing/Info, metadata blocks, Vorbis comments. A file
// that reads gets its own tags written back (through a real file, as the host writes
// them). Properties: no crash, no exception outside the vellora_io data family; a file
// that reads still reads after its tags were written, with the same technical
// information, and writing the tags it then holds changes none of them.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/api/exceptions.h"
#include "frame/ascii_case.h"
#include "frame/file_info_impl.h"
#include "host/media/flac_file.h"
#include "host/media/mp3_file.h"

namespace {

using read_function = void (*)(media_reader&, file_info&);
using write_function = void (*)(const std::string&, const file_info&);

std::vector<std::string> technical_of(const file_info& info) {
    std::vector<std::string> out;
    for (size_t i = 0; i < info.info_get_count(); ++i)
        out.push_back(std::string(info.info_enum_name(i)) + "=" + info.info_enum_value(i));
    out.push_back("length=" + std::to_string(info.get_length()));
    return out;
}

// Field names compare without regard to letter case.
std::vector<std::string> tags_of(const file_info& info) {
    std::vector<std::string> out;
    for (size_t f = 0; f < info.meta_get_count(); ++f) {
        std::string name = info.meta_enum_name(f);
        for (char& c : name) c = ascii_lower(c);
        for (size_t v = 0; v < info.meta_enum_value_count(f); ++v)
            out.push_back(name + "=" + info.meta_enum_value(f, v));
    }
    return out;
}

// One scratch file for the whole run, in memory where the system has such a folder;
// removed with its folder when the run ends.
std::string scratch_folder;
std::string scratch_file;

const std::string& scratch_path() {
    if (scratch_file.empty()) {
        char pattern[] = "/dev/shm/flac_mp3_fuzz_XXXXXX";
        char fallback[] = "/tmp/flac_mp3_fuzz_XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (!folder) folder = mkdtemp(fallback);
        if (!folder) std::abort();
        scratch_folder = folder;
        scratch_file = scratch_folder + "/track";
        std::atexit([] {
            std::remove(scratch_file.c_str());
            std::remove((scratch_file + media_replacement_suffix).c_str());
            std::remove(scratch_folder.c_str());
        });
    }
    return scratch_file;
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) std::abort();
}

file_info_impl read_path(read_function read, const std::string& path) {
    media_reader file(path);
    file_info_impl info;
    read(file, info);
    return info;
}

void check(read_function read, write_function write, const uint8_t* data, size_t size) {
    file_info_impl first;
    try {
        media_reader file(std::vector<uint8_t>(data, data + size));
        read(file, first);
    } catch (const vellora_io::exception_io_data&) {
        return;
    }
    const std::string& path = scratch_path();
    write_file(path, data, size);
    try {
        write(path, first);
    } catch (const vellora_io::exception_io_data&) {
        return;  // read, but cannot take these tags (too large, say)
    }
    // What was written reads, technically the same; its tags are what writing settles on.
    file_info_impl second = read_path(read, path);
    if (technical_of(second) != technical_of(first)) std::abort();
    write(path, second);
    file_info_impl third = read_path(read, path);
    if (technical_of(third) != technical_of(first) || tags_of(third) != tags_of(second)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(mp3_read_info, mp3_write_tags, data, size);
    check(flac_read_info, flac_write_tags, data, size);
    return 0;
}

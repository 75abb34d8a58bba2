/*
 * Chooses a reader or tag writer only from the path's extension, compared without regard to ASCII
 * case, and passes the work to the WAV, MP3 or FLAC code. The file's contents are not examined for
 * its type here. An unknown extension throws exception_io_unsupported_format before the file is
 * opened.
 */
#include "media_formats.h"

#include "flac_file.h"
#include "frame/api/exceptions.h"
#include "frame/ascii_case.h"
#include "mp3_file.h"
#include "wav_file.h"

namespace {

media_kind kind_of(const std::string& path) {
    std::string extension = media_extension_of(path);
    media_kind kind = media_kind_of_extension(extension);
    if (kind == media_kind::unknown)
        throw vellora_io::exception_io_unsupported_format(extension.empty() ? "Unsupported file type"
                                                                            : "Unsupported file type: ." + extension);
    return kind;
}

}  // namespace

std::string media_extension_of(const std::string& path) {
    // The name starts after the last slash, backslash or colon, so a dot in a folder name is
    // ignored: "a.b/c" gives no extension, and "x/song.Mp3" gives "Mp3".
    size_t name = path.find_last_of("/\\:");
    name = name == std::string::npos ? 0 : name + 1;
    size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < name ? std::string() : path.substr(dot + 1);
}

media_kind media_kind_of_extension(const std::string& extension) {
    if (ascii_equal_ignoring_case(extension.c_str(), "wav")) return media_kind::wav;
    if (ascii_equal_ignoring_case(extension.c_str(), "mp3")) return media_kind::mp3;
    if (ascii_equal_ignoring_case(extension.c_str(), "flac")) return media_kind::flac;
    return media_kind::unknown;
}

void media_read_info(const std::string& path, file_info& out) {
    media_kind kind = kind_of(path);
    media_reader file(path);
    switch (kind) {
    case media_kind::wav: wav_read_info(file, out); break;
    case media_kind::mp3: mp3_read_info(file, out); break;
    // Only flac reaches default, since media_kind_of_extension returns nothing else and kind_of
    // has already thrown for unknown.
    default: flac_read_info(file, out); break;
    }
}

void media_write_tags(const std::string& path, const file_info& info) {
    // The writers get the path rather than an open reader, so this function holds no handle to the
    // original file.
    switch (kind_of(path)) {
    case media_kind::wav: wav_write_tags(path, info); break;
    case media_kind::mp3: mp3_write_tags(path, info); break;
    default: flac_write_tags(path, info); break;
    }
}

// The host's media files by kind, chosen by the file-name extension (any letter case):
// "wav" (decoded), "mp3" and "flac" (tags and technical information only). Paths are
// local paths as media_file.h takes them. Failures throw vellora_io exceptions: a kind
// the host does not read, exception_io_unsupported_format. Portable.
#pragma once

#include <string>

#include "frame/api/file_info.h"

enum class media_kind { unknown, wav, mp3, flac };

// The extension of a path's last component, without the dot ("" when there is none).
std::string media_extension_of(const std::string& path);
media_kind media_kind_of_extension(const std::string& extension);

// Appends the file's technical information, length and tags to `out`.
void media_read_info(const std::string& path, file_info& out);
// Writes the metadata of `info` as the file's tags, replacing the old ones.
void media_write_tags(const std::string& path, const file_info& info);

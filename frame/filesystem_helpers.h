// Looking file systems up by path.
#pragma once

#include <string>

#include "api/filesystem.h"

namespace filesystem_helpers {

// Opens `path` through the first file system that claims it; none throws
// vellora_io::exception_io_no_handler_for_path. Scope marker "filesystem::g_open".
service_ptr_t<vellora_io::file> g_open(const char* path, filesystem::open_mode mode, abort_callback& abort);

// The display form of `path` from the first file system that claims it; the path
// itself when none claims it or that one has none. Scope marker
// "filesystem::g_get_display_path".
std::string g_get_display_path(const char* path);

// The canonical form of `path` from the first file system that delivers one; the path
// itself when none does. Scope marker "filesystem::g_get_canonical_path".
std::string g_get_canonical_path(const char* path);

}  // namespace filesystem_helpers

// Writing a whole file so that it is either replaced completely or left as it was.
// Any thread.
#pragma once

#include <cstddef>
#include <string>

// Writes `size` bytes to `path` + ".new", flushes them and moves that over `path`.
// Throws exception_win32 (the temporary file removed, `path` unchanged) on failure.
void write_file_replacing(const std::wstring& path, const void* data, size_t size);

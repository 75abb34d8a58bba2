// Copying files with the shell: its own progress window and questions, source i to
// destination i. Main thread (the shell's window is modal to `owner`).
#pragma once

#include <windows.h>

#include <string_view>

// Copies the items of the source pipe list to those of the destination pipe list
// with `flags` (FOF_...). Answers true only when the shell reports success and that
// nothing was cancelled or skipped.
bool shell_copy(HWND owner, std::string_view sources, std::string_view destinations, FILEOP_FLAGS flags);

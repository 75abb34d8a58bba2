// The copy of a run's tracks to their destinations, and what it really made. Main thread
// (the shell's copy window is modal to `owner`).
#pragma once

#include <windows.h>

#include <string_view>
#include <vector>

// Copies source i to destination i (pipe lists) with the shell, its own progress window
// and questions included. A destination that is not an absolute path (see
// absolute_root_length) is not given to the shell: one warning each. Answers, per item,
// whether this run made that copy; warns for every other copy it tried (naming the
// track, `names` i, and the destination), and deletes a partial file it left where there
// was none before.
std::vector<bool> copy_to_device(HWND owner, std::string_view sources, std::string_view destinations,
                                 std::string_view names);

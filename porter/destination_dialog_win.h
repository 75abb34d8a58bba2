// The destination dialog of "Select...": the device-path lines to pick from (or a
// destination to type) and whether to export a playlist of the copies. Main thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct destination_choice {
    std::string pattern;
    bool export_playlist = false;
};

// Shows the dialog modally, owned by `owner`, with `lines` in its list (sorted by the
// box) and the remembered destination selected. Answers false when it was closed by
// anything but OK. Throws exception_win32 when it cannot be shown.
bool ask_destination(HWND owner, const std::vector<std::string>& lines, destination_choice& choice);

// Asking the user for the name of a file to write: the standard save dialog, or, in
// a scripted host run, the answers queued on the command line. Main thread.
#pragma once

#include <windows.h>

#include <deque>
#include <string>

#include "guarded_call.h"

struct save_file_request {
    std::wstring title;              // the dialog's caption
    std::wstring filter_name;        // such as L"M3U8 playlists (*.m3u8)"
    std::wstring extension;          // without the dot; added when the user types none
    std::wstring initial_folder;     // may be empty
    std::wstring initial_file_name;  // may be empty
};

class save_file_asker {
public:
    // Scripted: every question takes the next of `answers` (an empty answer cancels)
    // and is printed through `print`; with none left it is cancelled.
    save_file_asker(bool scripted, std::deque<std::wstring> answers, report_line print);

    // The chosen full path; false when the user cancelled (or the dialog failed,
    // which is printed).
    bool ask(HWND owner, const save_file_request& request, std::wstring& path);

private:
    bool m_scripted;
    std::deque<std::wstring> m_answers;
    report_line m_print;
};

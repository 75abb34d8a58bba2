/*
 * Answers a save-file question either from a queue of scripted answers or from the standard save
 * dialog. A scripted answer is printed together with the question. In a scripted run each call
 * takes one answer, so the order of the calls decides which answer each one gets.
 */
#include "save_file_dialog.h"

#include <commdlg.h>

#include <utility>

#include "frame/utf16_win.h"

save_file_asker::save_file_asker(bool scripted, std::deque<std::wstring> answers, report_line print)
    : m_scripted(scripted), m_answers(std::move(answers)), m_print(std::move(print)) {}

bool save_file_asker::ask(HWND owner, const save_file_request& request, std::wstring& path) {
    if (m_scripted) {
        std::wstring answer;
        // With the queue empty the answer stays empty, which counts as a cancel.
        if (!m_answers.empty()) {
            answer = std::move(m_answers.front());
            m_answers.pop_front();
        }
        m_print("[save as] " + wide_to_utf8(request.title) + " | " + wide_to_utf8(request.initial_folder) + " | " +
                wide_to_utf8(request.initial_file_name) + " -> " +
                (answer.empty() ? std::string("cancel") : wide_to_utf8(answer)));
        path = answer;
        return !answer.empty();
    }

    // The filter is pairs of NUL-ended texts, ended by one more NUL.
    std::wstring filter = request.filter_name + L'\0' + L"*." + request.extension + L'\0' + L"All files (*.*)" + L'\0' +
                          L"*.*" + L'\0' + L'\0';
    std::wstring buffer = request.initial_file_name;
    // The dialog writes the chosen path over this buffer. The padding from resize ends the initial
    // name with NUL characters.
    buffer.resize(32768);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = &buffer[0];
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = request.initial_folder.empty() ? nullptr : request.initial_folder.c_str();
    dialog.lpstrTitle = request.title.c_str();
    dialog.lpstrDefExt = request.extension.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetSaveFileNameW(&dialog)) {
        // A result of zero means the user cancelled, and only that case goes unprinted.
        DWORD error = CommDlgExtendedError();
        if (error) m_print("The save dialog failed (error " + std::to_string(error) + ")");
        return false;
    }
    // Assigning from c_str stops at the first NUL, which drops the padding.
    path.assign(buffer.c_str());
    return true;
}

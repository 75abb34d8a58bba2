#include "progress_window_win.h"

#include <commctrl.h>

#include "frame/api/shared_win.h"
#include "frame/component_win.h"
#include "frame/console.h"
#include "porter/conversion_schedule.h"
#include "progress_window_ids.h"

progress_window::progress_window(HWND owner) : m_owner(owner) {
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
    if (!create_modeless(component::module_handle(), IDD_CONVERSION_PROGRESS, owner)) {
        string_sink_std text;
        uFormatSystemErrorMessage(text, GetLastError());
        console::print("Window creation failure: " + text.str());
        return;
    }
    ShowWindow(handle(), SW_SHOW);
    UpdateWindow(handle());
}

progress_window::~progress_window() {
    // The owner first, so that it is the window activated when this one goes.
    m_owner.enable();
    if (handle()) DestroyWindow(handle());
}

void progress_window::show(size_t shown, size_t count, const std::string& display, size_t done) {
    if (!handle()) return;
    uSetDlgItemText(handle(), IDC_CP_COUNT, converting_text(shown, count).c_str());
    uSetDlgItemText(handle(), IDC_CP_TRACK, display.c_str());
    HWND bar = GetDlgItem(handle(), IDC_CP_BAR);
    if (count != m_count) SendMessageW(bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(count));
    m_count = count;
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(done), 0);
}

void progress_window::pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The host is quitting: its own loop must still see the quit.
            PostQuitMessage(static_cast<int>(message.wParam));
            m_cancelled = true;
            return;
        }
        if (handle() && IsDialogMessageW(handle(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

INT_PTR progress_window::on_message(UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: return TRUE;  // the focus goes to Cancel, the only control that takes it
    case WM_COMMAND:
        if (LOWORD(wparam) == IDCANCEL) {
            m_cancelled = true;
            // Pressed once: the run ends as soon as its encoders are ended.
            EnableWindow(GetDlgItem(handle(), IDCANCEL), FALSE);
        }
        return TRUE;
    case WM_CLOSE: m_cancelled = true; return TRUE;
    default: return FALSE;
    }
}

// AUFirstRun: the first-run consent dialog. It asks once whether update requests may
// carry the anonymous statistics, stores the answer (only "No" refuses; "Yes",
// Escape and closing the window consent) and then lets the update manager run the
// check that waited for it. Modeless, owned by the host's main window, at most one per
// process: the caller keeps the window of the open one, which the dialog sets and
// clears. Main thread only.
//
// Ownership: the dialog object owns itself. Open creates it and hands out nothing;
// the object deletes itself after its window's last message, however the window goes.
#pragma once

#include <windows.h>

#include "frame/dialog_window_win.h"
#include "link_label_win.h"

class AUFirstRun : public dialog_window {
public:
    // Opens the dialog over `parent`, or activates the open one (`open_dialog`, which
    // holds the open dialog's window for as long as it exists). When it cannot be
    // created, prints "Window creation failure: " and the reason on the console; the
    // consent then stays unasked and no check runs.
    static void Open(HWND& open_dialog, HWND parent);

private:
    explicit AUFirstRun(HWND& open_dialog) : m_open_dialog(open_dialog) {}
    ~AUFirstRun() override = default;

    INT_PTR on_message(UINT message, WPARAM wparam, LPARAM lparam) override;
    void on_window_gone() override;

    // Message handlers; each answers as the dialog procedure must for its message.
    INT_PTR on_init_dialog();
    INT_PTR on_ctl_colour_static(HDC dc, HWND control);
    INT_PTR on_command(UINT id, UINT code);
    void on_destroy();

    void collapse();
    void expand();
    // Stores the consent, closes the dialog and lets the waiting check run.
    void answer(int32_t consent);

    HWND& m_open_dialog;
    AULinkLabel m_stats_link;
    AULinkLabel m_show_list_link;
    POINT m_yes_position{};
    POINT m_no_position{};
    int m_full_height = 0;
    HWND m_registered = nullptr;  // the window added to the host's modeless-dialog service
    bool m_owned_by_window = false;
};

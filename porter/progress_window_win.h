// The conversion's progress window: "Converting K of N", the track's display path, a
// progress bar and Cancel (Escape and closing the window cancel too). Owned by the
// host's main window, which stays disabled while the window exists, as under a modal
// dialog; it is enabled again however the run ends. The run keeps the calling thread
// and calls pump() whenever it can, so that the thread's windows answer. Main thread.
#pragma once

#include <windows.h>

#include <string>

#include "frame/dialog_window_win.h"

class progress_window final : public dialog_window {
public:
    // Disables `owner` and shows the window over it. When the window cannot be made,
    // a console line says so and the run goes on without it (Cancel is then not offered).
    explicit progress_window(HWND owner);
    ~progress_window() override;

    // Shows track `shown` (from 1) of `count`, its display path, and `done` tracks done.
    void show(size_t shown, size_t count, const std::string& display, size_t done);
    // Handles the messages waiting for the thread's windows, this window's keys through
    // the dialog manager (Escape = Cancel). A WM_QUIT is put back and cancels the run.
    void pump();
    bool cancelled() const { return m_cancelled; }

private:
    // The owner disabled from construction to destruction, even when construction fails.
    class owner_disabled {
    public:
        explicit owner_disabled(HWND owner) : m_owner(owner), m_was_enabled(owner && !EnableWindow(owner, FALSE)) {}
        ~owner_disabled() { enable(); }
        owner_disabled(const owner_disabled&) = delete;
        owner_disabled& operator=(const owner_disabled&) = delete;
        void enable() {
            if (m_was_enabled) EnableWindow(m_owner, TRUE);
            m_was_enabled = false;
        }

    private:
        HWND m_owner;
        bool m_was_enabled;
    };

    INT_PTR on_message(UINT message, WPARAM wparam, LPARAM lparam) override;

    owner_disabled m_owner;
    bool m_cancelled = false;
    size_t m_count = 0;
};

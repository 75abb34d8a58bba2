// The Windows tests' one message pump: handles this thread's messages, as a program's
// message loop does, until a condition holds or a deadline passes. A test that waits
// for a window to show or a check to end runs it, so that the windows of its thread
// paint and answer meanwhile. Header only: the window tests that link no host use it too.
#pragma once

#include <windows.h>

#include <functional>

// Offered each message first, as a loop does with its dialogs: answers true when it
// handled the message, which then goes no further.
using message_filter = std::function<bool(MSG&)>;

// The keyboard handling of `dialog` and its controls (Tab, arrows, Enter, Escape), as
// IsDialogMessage gives it; none for a null window.
inline message_filter dialog_keys(HWND dialog) {
    return [dialog](MSG& message) { return dialog && IsDialogMessageW(dialog, &message); };
}

// Handles every message waiting in this thread's queue.
inline void pump_pending(const message_filter& filter = nullptr) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (filter && filter(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Handles messages until `done` answers true (asked after each round: true) or
// `timeout_ms` have passed (false). Between rounds it sleeps until a message comes, at
// most 10 ms. INFINITE waits for `done` alone.
inline bool pump_until(const std::function<bool()>& done, DWORD timeout_ms, const message_filter& filter = nullptr) {
    const DWORD start = GetTickCount();
    for (;;) {
        pump_pending(filter);
        if (done()) return true;
        if (timeout_ms != INFINITE && GetTickCount() - start > timeout_ms) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Handles messages for `ms` milliseconds (one round at least).
inline void pump_for(DWORD ms, const message_filter& filter = nullptr) {
    const DWORD start = GetTickCount();
    pump_until([&] { return GetTickCount() - start >= ms; }, INFINITE, filter);
}

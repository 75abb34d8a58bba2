// What the checking side of the notifier needs from the windows that show a check's
// outcome, as a narrow interface: the component connects the dialogs of the review
// and settings sides to it at start-up, so that checking includes none of them.
// Main thread only.
#pragma once

#include <windows.h>

#include "protocol/json_value.h"

class update_check_notify {
public:
    // Asked before a check starts. Answers false when the user is still reviewing an
    // earlier result (that window is brought to attention, and raised for a manual
    // request); the check then does not start.
    virtual bool may_start_check(bool manual) = 0;
    // The user was never asked about statistics: ask now. When the question closes,
    // the update manager's main-thread callback starts the check that waited.
    virtual void ask_statistics_consent() = 0;
    // Shows the answer's "updates" array: the updates, or every component with
    // `show_all`. With `record_check_time` the first activation records the check time.
    // Answers the window that shows them, or nullptr when it could not be created.
    virtual HWND show_updates(const JSONValuePtr& updates, bool show_all, bool manual, bool record_check_time) = 0;

protected:
    ~update_check_notify() = default;
};

// Connects the windows (nullptr disconnects); the component's start-up connects them
// before any check can start, and they stay connected until its services end.
void connect_update_check_notify(update_check_notify* notify);
// The connected windows; a bug check when none are connected.
update_check_notify& check_notify();

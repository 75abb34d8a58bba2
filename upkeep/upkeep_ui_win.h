// The windows that show what the checking side of the notifier found: the update
// list dialog and the first-run consent dialog, behind update_check_notify. The
// object also holds which of them is open, so that each stays single. Main thread
// only.
#pragma once

#include <windows.h>

#include "upkeep/checking/update_check_notify_win.h"

class upkeep_windows final : public update_check_notify {
public:
    bool may_start_check(bool manual) override;
    void ask_statistics_consent() override;
    HWND show_updates(const JSONValuePtr& updates, bool show_all, bool manual, bool record_check_time) override;

private:
    // Set by each dialog while its window exists.
    HWND m_update_list = nullptr;
    HWND m_consent = nullptr;
};

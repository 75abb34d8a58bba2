// Connects the checking side of the notifier to the windows that show its outcome:
// the update list dialog and the first-run consent dialog.
#include "frame/component_win.h"
#include "upkeep/checking/update_check_notify_win.h"
#include "upkeep/review/update_list_dialog_win.h"
#include "upkeep/settings/first_run_dialog_win.h"

namespace {

class upkeep_windows final : public update_check_notify {
public:
    bool may_start_check(bool manual) override { return AUULD::Flash(manual); }
    void ask_statistics_consent() override { AUFirstRun::Open(component::api()->get_main_window()); }
    HWND show_updates(const JSONValuePtr& updates, bool show_all, bool manual, bool record_check_time) override {
        return AUULD::Open(updates, show_all, manual, record_check_time);
    }
};

upkeep_windows g_windows;

struct connection {
    connection() { connect_update_check_notify(g_windows); }
} g_connection;

}  // namespace

/*
 * Each notification goes to a dialog along with the handle field for that dialog's window; the
 * consent dialog is parented to the host's main window.
 */
#include "upkeep_ui_win.h"

#include "frame/component_win.h"
#include "upkeep/review/update_list_dialog_win.h"
#include "upkeep/settings/first_run_dialog_win.h"

bool upkeep_windows::may_start_check(bool manual) { return AUULD::Flash(m_update_list, manual); }

void upkeep_windows::ask_statistics_consent() { AUFirstRun::Open(m_consent, component::api()->get_main_window()); }

HWND upkeep_windows::show_updates(const JSONValuePtr& updates, bool show_all, bool manual, bool record_check_time) {
    return AUULD::Open(m_update_list, updates, show_all, manual, record_check_time);
}

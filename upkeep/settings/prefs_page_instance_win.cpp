/*
 * Runs one open preferences page. The constructor copies the stored interval, consent and notice
 * flag into pending fields, and WM_INITDIALOG loads the controls from them. User edits change only
 * those fields, and apply writes them to the connected settings. update_changed_state compares
 * pending and stored interval and consent, and tells the host callback only when the changed bit
 * flips. A one-second timer redraws the last check, next check and hidden count, and the timer and
 * balloon are stopped in WM_DESTROY while the window still exists.
 */
#include "prefs_page_instance_win.h"

#include <algorithm>

#include "check_interval_choices.h"
#include "frame/api/exceptions.h"
#include "frame/api/shared_win.h"
#include "frame/component_win.h"
#include "frame/service_impl.h"
#include "prefs_page_ids.h"
#include "statistics_page_win.h"
#include "upkeep/checking/file_time_win.h"
#include "upkeep/checking/update_manager_win.h"
#include "upkeep/checking/upkeep_config.h"  // the consent values
#include "upkeep/settings/upkeep_settings.h"
#include "upkeep/stats/stat_list.h"

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
// Once a second, so the shown next check follows the current time, which refresh_display passes in
// on each call.
constexpr UINT kRefreshPeriodMs = 1000;
constexpr unsigned kLinkOptions = LL_NOTOOLTIP | LL_USETAGS | LL_NOTIFYPARENT;
// Times show as date and time to the minute: "YYYY-MM-DD hh:mm".
constexpr size_t kShownTimeLength = 16;
// The link labels' command.
constexpr UINT kLinkActivated = 0;
// What Reset shows: "each day".
constexpr int32_t kDefaultInterval = 24;

const char kDisabledWarning[] =
    "The components folder is read-only or you don't have\nwrite permissions to it, not even when "
    "elevated.\nPeriodic automatic updating has been disabled.";

// Keeps only the first 16 characters of the formatted time; a shorter text shows whole.
void show_time(HWND dialog, UINT id, uint64_t file_time) {
    const std::string text = format_timestamp(file_time);
    uSetDlgItemTextEx(dialog, id, text.c_str(), std::min(text.size(), kShownTimeLength));
}

}  // namespace

service_ptr_t<preferences_page_instance> AUPrefsPageInstance::create(
    HWND parent, service_ptr_t<preferences_page_callback> callback) {
    auto page =
        service_new<preferences_page_instance, AUPrefsPageInstance, preferences_page_instance>(std::move(callback));
    // The object exists before its dialog, so WM_INITDIALOG, which a dialog gets while it is being
    // created, finds the settings and pending fields already set.
    auto* self = static_cast<AUPrefsPageInstance*>(page.get_ptr());
    if (!self->create_modeless(component::module_handle(), IDD_PREFS_PAGE, parent))
        throw exception_win32(GetLastError());
    return page;
}

// settings_in_use throws exception_bug_check when nothing is connected, so no page can be made
// before settings are connected.
AUPrefsPageInstance::AUPrefsPageInstance(service_ptr_t<preferences_page_callback> callback)
    : m_callback(std::move(callback)),
      m_settings(settings_in_use()),
      m_pending_interval(m_settings.check_interval_hours()),
      m_pending_consent(m_settings.stats_consent()),
      m_pending_notice_off(m_settings.install_notice_off()) {}

AUPrefsPageInstance::~AUPrefsPageInstance() {
    // When the parent has already taken the window down, the page lives on without one and there
    // is nothing to destroy here.
    if (handle()) DestroyWindow(handle());
}

// ---- messages ----

INT_PTR AUPrefsPageInstance::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: return on_init_dialog();
    case WM_COMMAND: on_command(LOWORD(wparam), HIWORD(wparam)); return TRUE;
    case WM_TIMER:
        if (wparam == kRefreshTimer) refresh_display();
        return TRUE;
    // FALSE lets default dialog handling go on after the timer and balloon are stopped.
    case WM_DESTROY: on_destroy(); return FALSE;
    default: return FALSE;
    }
}

INT_PTR AUPrefsPageInstance::on_init_dialog() {
    HWND dialog = handle();
    HWND combo = GetDlgItem(dialog, IDC_PP_INTERVAL);
    // Entries go in table order, so a combo index is an index into check_interval_choices, which
    // shown_interval relies on.
    for (const check_interval_choice& choice : check_interval_choices)
        uSendMessageText(combo, CB_ADDSTRING, 0, choice.label);
    show_interval(m_settings.check_interval_hours());
    m_pending_interval = m_settings.check_interval_hours();

    // A label that cannot be attached stays a plain static with its markup showing.
    m_update_now.set_options(kLinkOptions);
    m_update_now.attach(GetDlgItem(dialog, IDC_PP_UPDATE_NOW));
    m_stats_link.set_options(kLinkOptions);
    m_stats_link.attach(GetDlgItem(dialog, IDC_PP_STATS_LINK));

    m_pending_consent = m_settings.stats_consent();
    // Never asked shows as an indeterminate three-state box rather than as refused.
    if (m_pending_consent == stats_consent_not_asked)
        show_consent_undecided();
    else
        CheckDlgButton(dialog, IDC_PP_CONSENT, m_pending_consent == stats_consent_given ? BST_CHECKED : BST_UNCHECKED);

    std::string statistics;
    AUStatList(statistics);
    uSetDlgItemText(dialog, IDC_PP_STATS_LIST, statistics.c_str());

    m_pending_notice_off = m_settings.install_notice_off();
    // The disabled state is looked at only once, when the page opens.
    if (AUM::instance().updating_disabled()) show_disabled_warning();

    // Filled at once so the fields are not blank for the first timer period.
    refresh_display();
    SetTimer(dialog, kRefreshTimer, kRefreshPeriodMs, nullptr);
    return TRUE;
}

void AUPrefsPageInstance::on_command(UINT id, UINT code) {
    switch (id) {
    case IDC_PP_INTERVAL:
        // Only a new selection counts; other combo notifications are ignored.
        if (code != CBN_SELCHANGE) return;
        m_pending_interval = shown_interval();
        // The next check uses the pending interval, so it follows the selection before apply.
        refresh_display();
        update_changed_state();
        return;
    case IDC_PP_UPDATE_NOW:
        // A click while a check is already in progress does nothing.
        if (code == kLinkActivated && !AUM::instance().in_progress()) AUM::instance().start_check(true);
        return;
    case IDC_PP_STATS_LINK:
        if (code == kLinkActivated) open_statistics_page(handle());
        return;
    case IDC_PP_CONSENT: {
        // Once the user has decided, "not decided" cannot come back from the box.
        HWND box = GetDlgItem(handle(), IDC_PP_CONSENT);
        // Back to two states, so later clicks only toggle checked and unchecked; any state other
        // than checked, indeterminate included, counts as refused.
        SendMessageW(box, BM_SETSTYLE, BS_AUTOCHECKBOX, FALSE);
        m_pending_consent =
            SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? stats_consent_given : stats_consent_refused;
        update_changed_state();
        return;
    }
    default: return;
    }
}

void AUPrefsPageInstance::on_destroy() {
    KillTimer(handle(), kRefreshTimer);
    m_balloon.Hide();
}

// ---- the host's operations ----

void AUPrefsPageInstance::apply() {
    // The entry shown is what the user saw: a stored 12 shown as "each day" becomes 24.
    m_pending_interval = shown_interval();
    // The notice flag is stored too, so the false that reset sets reaches the settings on apply.
    m_settings.set_check_interval_hours(m_pending_interval);
    m_settings.set_stats_consent(m_pending_consent);
    m_settings.set_install_notice_off(m_pending_notice_off);
    // Pending and stored values now agree, so the changed bit is cleared and the host is told on
    // every apply.
    m_state = state_resettable;
    m_callback->on_state_changed();
}

void AUPrefsPageInstance::reset() {
    // Reset goes to the defaults, not to the stored values; nothing is stored until apply.
    m_pending_interval = kDefaultInterval;
    m_pending_consent = stats_consent_not_asked;
    m_pending_notice_off = false;
    // The host can reset a page whose window is gone; then only the pending values change.
    if (handle()) {
        show_interval(kDefaultInterval);
        show_consent_undecided();
        refresh_display();
    }
    // E.g. stored interval 0 with consent given: after reset, 24 and not asked both differ, so the
    // changed bit is set.
    update_changed_state();
}

// ---- display ----

void AUPrefsPageInstance::show_interval(int32_t hours) {
    SendDlgItemMessageW(handle(), IDC_PP_INTERVAL, CB_SETCURSEL, check_interval_index(hours), 0);
}

void AUPrefsPageInstance::show_consent_undecided() {
    HWND box = GetDlgItem(handle(), IDC_PP_CONSENT);
    // The style must be three-state before the indeterminate check is set, since a two-state box
    // does not take that state.
    SendMessageW(box, BM_SETSTYLE, BS_AUTO3STATE, FALSE);
    SendMessageW(box, BM_SETCHECK, BST_INDETERMINATE, 0);
}

int32_t AUPrefsPageInstance::shown_interval() const {
    // No window, no selection (CB_GETCURSEL gives CB_ERR, -1) or an index past the table all give
    // the pending interval.
    if (!handle()) return m_pending_interval;
    LRESULT index = SendDlgItemMessageW(handle(), IDC_PP_INTERVAL, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<size_t>(index) >= check_interval_choice_count) return m_pending_interval;
    return check_interval_choices[index].hours;
}

// Points at the interval box from three quarters along its bottom edge.
void AUPrefsPageInstance::show_disabled_warning() {
    const RECT box = rect_in_parent(GetDlgItem(handle(), IDC_PP_INTERVAL));
    // E.g. box left 100, right 300: x = (3 * 300 + 100) / 4 = 250, on its bottom edge.
    m_balloon.Show(handle(), {(3 * box.right + box.left) / 4, box.bottom}, kDisabledWarning);
}

void AUPrefsPageInstance::refresh_display() {
    HWND dialog = handle();
    const uint64_t last = m_settings.last_check_time();
    // 0 is the store's value for no check yet.
    if (last == 0)
        uSetDlgItemText(dialog, IDC_PP_LAST_CHECK, "never");
    else
        show_time(dialog, IDC_PP_LAST_CHECK, last);

    const next_check next = next_check_of(m_pending_interval, last, current_file_time());
    switch (next.kind) {
    case next_check::never: uSetDlgItemText(dialog, IDC_PP_NEXT_CHECK, "never"); break;
    case next_check::soon: uSetDlgItemText(dialog, IDC_PP_NEXT_CHECK, "soon"); break;
    case next_check::at: show_time(dialog, IDC_PP_NEXT_CHECK, next.time); break;
    }

    const size_t hidden = m_settings.hidden_update_count();
    // A count of zero shows as "none" rather than as 0.
    if (hidden > 0)
        SetDlgItemInt(dialog, IDC_PP_HIDDEN_COUNT, static_cast<UINT>(hidden), FALSE);
    else
        uSetDlgItemText(dialog, IDC_PP_HIDDEN_COUNT, "none");
}

void AUPrefsPageInstance::update_changed_state() {
    const bool changed =
        m_pending_interval != m_settings.check_interval_hours() || m_pending_consent != m_settings.stats_consent();
    const uint32_t state = state_resettable | (changed ? state_changed : 0u);
    // The host hears only of a state that differs from the last one it was told.
    if (state == m_state) return;
    m_state = state;
    m_callback->on_state_changed();
}

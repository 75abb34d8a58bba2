/*
 * Shows the first-run consent dialog without blocking, stores the user's statistics answer in the
 * settings, and then queues the update manager on the main-thread callback service. Open creates
 * the object, which owns itself. WM_INITDIALOG registers the window with the host's
 * modeless-dialog service, puts it in the caller's HWND reference, attaches both link labels,
 * fills the statistics list and collapses the list's room. Every answer goes through answer, which
 * destroys the window. WM_DESTROY undoes the registration and clears the caller's reference, and
 * on_window_gone deletes the object once Open has marked it as owned by its window.
 */
#include "first_run_dialog_win.h"

#include <string>

#include "first_run_dialog_ids.h"
#include "frame/api/exceptions.h"
#include "frame/api/main_thread_callback.h"
#include "frame/api/shared_win.h"
#include "frame/api/ui_services_win.h"
#include "frame/component_win.h"
#include "frame/console.h"
#include "frame/modeless_dialog_win.h"
#include "frame/service_lookup.h"
#include "statistics_page_win.h"
#include "upkeep/checking/update_manager_win.h"
#include "upkeep/checking/upkeep_config.h"         // the consent values
#include "upkeep/review/update_list_dialog_ids.h"  // IDI_TENDWELL, the component icon
#include "upkeep/settings/upkeep_settings.h"
#include "upkeep/stats/stat_list.h"

namespace {

// LL_NOTIFYCLICK is absent, so activating a link reaches on_command as WM_COMMAND with
// notification code 0.
constexpr unsigned kLinkOptions = LL_NOTOOLTIP | LL_USETAGS | LL_NOTIFYPARENT;
// The link labels' command.
constexpr UINT kLinkActivated = 0;
constexpr int kBigIconSize = 32;
constexpr int kSmallIconSize = 16;

// LR_SHARED leaves the icon owned by the system, so neither WM_SETICON call's icon is destroyed
// here.
HICON load_shared_icon(int size) {
    return static_cast<HICON>(
        LoadImageW(component::module_handle(), MAKEINTRESOURCEW(IDI_TENDWELL), IMAGE_ICON, size, size, LR_SHARED));
}

void move_control(HWND control, POINT to) {
    SetWindowPos(control, nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The top-left corner in the parent's client coordinates, which is the form SetWindowPos expects
// for a child control.
POINT position_in_parent(HWND control) {
    const RECT r = rect_in_parent(control);
    return {r.left, r.top};
}

}  // namespace

void AUFirstRun::Open(HWND& open_dialog, HWND parent) {
    // At most one dialog: a second request only brings the open one forward.
    if (open_dialog) {
        SetActiveWindow(open_dialog);
        return;
    }
    try {
        auto* dialog = new AUFirstRun(open_dialog);
        if (!dialog->create_modeless(component::module_handle(), IDD_FIRST_RUN, parent)) {
            const DWORD error = GetLastError();
            // Even a window that went during its creation left the object to us.
            delete dialog;
            throw exception_win32(error);
        }
        // From here on the window's last message deletes the object.
        dialog->m_owned_by_window = true;
    } catch (const std::exception& e) {
        // This catches both the Win32 failure thrown above and an allocation failure from new;
        // either way nothing stays open.
        console::print(std::string("Window creation failure: ") + e.what());
    }
}

void AUFirstRun::on_window_gone() {
    // The flag stays false while Open still owns the object, so a failed creation is deleted once,
    // by Open, and not again here.
    if (m_owned_by_window) delete this;
}

// ---- messages ----

INT_PTR AUFirstRun::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: return on_init_dialog();
    case WM_CTLCOLORSTATIC: return on_ctl_colour_static(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_COMMAND: return on_command(LOWORD(wparam), HIWORD(wparam));
    // Closing the window is taken as consent, the same as Yes.
    case WM_CLOSE: answer(stats_consent_given); return TRUE;
    case WM_DESTROY: on_destroy(); return FALSE;
    default: return FALSE;
    }
}

INT_PTR AUFirstRun::on_init_dialog() {
    HWND dialog = handle();
    // Registered first, so that the host's message loop gives the dialog its keyboard
    // handling from the start.
    register_modeless_dialog(dialog);
    m_registered = dialog;
    m_open_dialog = dialog;

    SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(load_shared_icon(kBigIconSize)));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(load_shared_icon(kSmallIconSize)));

    // A label that cannot be attached stays a plain static with its markup showing.
    m_stats_link.set_options(kLinkOptions);
    m_stats_link.attach(GetDlgItem(dialog, IDC_FR_STATS_LINK));
    m_show_list_link.set_options(kLinkOptions);
    m_show_list_link.attach(GetDlgItem(dialog, IDC_FR_SHOW_LIST_LINK));

    std::string statistics;
    AUStatList(statistics);
    uSetWindowText(GetDlgItem(dialog, IDC_FR_LIST), statistics.c_str());

    collapse();
    SetFocus(GetDlgItem(dialog, IDC_FR_YES));
    // FALSE tells the dialog manager not to set the default focus over the Yes button chosen
    // above.
    return FALSE;  // the focus is set
}

// The band and the introduction on the window colour; other statics keep the dialog's.
INT_PTR AUFirstRun::on_ctl_colour_static(HDC dc, HWND control) {
    const int id = GetDlgCtrlID(control);
    // Returning FALSE leaves these other statics to the dialog's default colours.
    if (id != IDC_FR_INTRO && id != IDC_FR_BAND) return FALSE;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // GetSysColorBrush returns a system brush, so it is never deleted.
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
}

INT_PTR AUFirstRun::on_command(UINT id, UINT code) {
    switch (id) {
    case IDC_FR_YES: answer(stats_consent_given); return TRUE;
    case IDC_FR_NO: answer(stats_consent_refused); return TRUE;
    // Escape also consents; only No refuses.
    case IDCANCEL: answer(stats_consent_given); return TRUE;
    case IDC_FR_SHOW_LIST_LINK:
        // Only the activation code expands the list; other notifications are still marked handled.
        if (code == kLinkActivated) expand();
        return TRUE;
    case IDC_FR_STATS_LINK:
        if (code == kLinkActivated) open_statistics_page(handle());
        return TRUE;
    default: return FALSE;
    }
}

void AUFirstRun::on_destroy() {
    if (m_registered) unregister_modeless_dialog(m_registered);
    m_registered = nullptr;
    // The reference is cleared only while it still names this window.
    if (m_open_dialog == handle()) m_open_dialog = nullptr;
}

// ---- the list ----

// Hides the list's room: the buttons move up by the list's height and the window
// shrinks by it.
void AUFirstRun::collapse() {
    HWND dialog = handle();
    RECT list;
    GetClientRect(GetDlgItem(dialog, IDC_FR_LIST), &list);
    // The list's client height is the amount the dialog shrinks; expand restores it using the
    // positions and height saved below.
    const int h = list.bottom - list.top;
    HWND yes = GetDlgItem(dialog, IDC_FR_YES), no = GetDlgItem(dialog, IDC_FR_NO);
    m_yes_position = position_in_parent(yes);
    m_no_position = position_in_parent(no);
    move_control(yes, {m_yes_position.x, m_yes_position.y - h});
    move_control(no, {m_no_position.x, m_no_position.y - h});
    RECT window;
    GetWindowRect(dialog, &window);
    m_full_height = window.bottom - window.top;
    // Example: with a list 120 high and a window 400 high, the buttons move up 120 and the window
    // becomes 280 high with its top 60 lower, so its centre stays put.
    SetWindowPos(dialog, nullptr, window.left, window.top - h / 2, window.right - window.left, m_full_height - h,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void AUFirstRun::expand() {
    HWND dialog = handle();
    HWND list = GetDlgItem(dialog, IDC_FR_LIST);
    ShowWindow(list, SW_SHOW);
    SetFocus(list);
    ShowWindow(GetDlgItem(dialog, IDC_FR_SHOW_LIST_LINK), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_FR_LIST_HEADING), SW_SHOW);
    move_control(GetDlgItem(dialog, IDC_FR_YES), m_yes_position);
    move_control(GetDlgItem(dialog, IDC_FR_NO), m_no_position);
    RECT window;
    GetWindowRect(dialog, &window);
    // The window gets back its full height from its current top, and the buttons return to the
    // positions collapse saved.
    SetWindowPos(dialog, nullptr, window.left, window.top, window.right - window.left, m_full_height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- the answer ----

void AUFirstRun::answer(int32_t consent) {
    // The consent is stored before the window goes, while this object still exists.
    settings_in_use().set_stats_consent(consent);
    DestroyWindow(handle());  // deletes this object: nothing of it is touched below
    // The callback uses only the manager's singleton, so the waiting check runs on the main thread
    // after this handler returns.
    lookup_exactly_one<main_thread_callback_manager>()->add_callback(&AUM::instance());
}

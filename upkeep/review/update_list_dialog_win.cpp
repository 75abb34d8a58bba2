/*
 * Runs the update list dialog. Open creates the object, which owns itself, and its modeless
 * window. WM_INITDIALOG registers the window with the host and runs Init, which sets up the icons,
 * the bold font, the virtual list view, the splitter, the rich-text details view and the link
 * label, then fills the list. The list view stores no rows: it gets its row count from
 * update_list_model, and it asks for each cell's text and checkbox state through LVN_GETDISPINFOW.
 * After any change to the model, the code therefore resets the count or redraws the rows that
 * changed. User actions (checkbox clicks, space, header clicks, the context menu, show-all,
 * show-hidden) go to the model first, and the view is then refreshed. Layout messages go to
 * update_list_layout.
 */
#include "update_list_dialog_win.h"

#include <richedit.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>
#include <iterator>

#include "frame/api/shared_win.h"
#include "frame/api/ui_services_win.h"
#include "frame/component_win.h"
#include "frame/console.h"
#include "frame/modeless_dialog_win.h"
#include "frame/service_lookup.h"
#include "frame/utf16_win.h"
#include "update_list_dialog_ids.h"
#include "upkeep/checking/file_time_win.h"
#include "upkeep/settings/upkeep_settings.h"

namespace {

// One-shot timer that Init starts, lasting one double-click time. When it fires, on_timer enables
// Close and Install.
constexpr UINT_PTR kClickGuardTimer = 1;
// Id of the context menu's only item. TrackPopupMenu with TPM_RETURNCMD returns it directly, and
// no WM_COMMAND is posted.
constexpr UINT kHideCommand = 1;
// The splitter's limits in dialog units: its top edge stays this far below the
// dialog's top and above its bottom.
constexpr int kSplitterUpperLimitDlu = 90;
constexpr int kSplitterLowerMarginDlu = 33;
// Pixel sizes of the icons that Init loads for WM_SETICON, big and small.
constexpr int kBigIconSize = 32;
constexpr int kSmallIconSize = 16;
// Characters the release-notes view may hold.
constexpr LPARAM kDetailsTextLimit = 65536;
// How often the taskbar button flashes to draw attention.
constexpr UINT kFlashCount = 100;
// MessageBeep's simple beep (the type value that names no sound of its own).
constexpr UINT kSimpleBeep = 0xFFFFFFFF;

// HTML that NoSelection puts into the details view when no row is selected.
const char kNoSelection[] = "<body bgcolor=\"buttonface\"><font size=\"1\"><i>No component selected.</i></font></body>";

void flash_taskbar_button(HWND window) {
    // FLASHW_TRAY | FLASHW_TIMERNOFG flashes only the taskbar button, and stops when the window
    // comes to the foreground. A timeout of 0 uses the caret blink rate.
    FLASHWINFO flash{sizeof flash, window, FLASHW_TRAY | FLASHW_TIMERNOFG, kFlashCount, 0};
    FlashWindowEx(&flash);
}

// The host's comparison of texts, as the user's locale orders them.
int host_compare(const std::string& a, const std::string& b) { return uStringCompare(a.c_str(), b.c_str()); }

void set_item_text(HWND dialog, int id, const std::string& text) {
    uSetDlgItemText(dialog, static_cast<UINT>(id), text.c_str());
}

}  // namespace

// ---- opening ----

HWND AUULD::Open(HWND& open_dialog, const JSONValuePtr& updates, bool show_all, bool manual, bool record_check_time) {
    // The constructor runs before the window exists, and create_modeless sends WM_INITDIALOG. Init
    // therefore runs inside that call.
    AUULD* dialog = nullptr;
    try {
        dialog = new AUULD(open_dialog, updates, show_all, manual, record_check_time);
        if (!dialog->create_modeless(component::module_handle(), IDD_UPDATE_LIST, nullptr)) {
            // The error is read before delete, so the destructor cannot replace it. On failure no
            // window exists and on_window_gone never runs, so the object is deleted here.
            DWORD error = GetLastError();
            delete dialog;
            dialog = nullptr;
            throw exception_win32(error);
        }
    } catch (const std::exception& e) {
        console::print(std::string("Window creation failure: ") + e.what());
        // On failure the answer is nullptr and `open_dialog` keeps whatever it held.
        return nullptr;
    }
    // Init set `open_dialog` to the new window during create_modeless, so it is the answer here.
    return open_dialog;
}

bool AUULD::Flash(HWND open_dialog, bool manual) {
    if (!open_dialog) return true;
    // Only a manual request shows and raises the window; its position and size stay unchanged.
    if (manual) SetWindowPos(open_dialog, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    flash_taskbar_button(open_dialog);
    return false;
}

// When record_check_time is false, m_pending_check_time is 0: there is nothing to record.
// Otherwise the opening time is held until on_activate saves it. RICHED20.DLL is loaded before the
// window is created, so the rich edit class is registered when the template makes IDC_UL_DETAILS.
AUULD::AUULD(HWND& open_dialog, const JSONValuePtr& updates, bool show_all, bool manual, bool record_check_time)
    : m_open_dialog(open_dialog),
      m_model(updates, show_all, &host_compare),
      m_interactive(manual),
      m_pending_check_time(record_check_time ? current_file_time() : 0),
      m_rich_edit_library(LoadLibraryW(L"RICHED20.DLL")) {}

AUULD::~AUULD() {
    // on_destroy normally unregisters already and clears m_registered, so this call only covers a
    // window that was never destroyed through it.
    if (m_registered && handle()) unregister_modeless_dialog(handle());
}

// Nothing may touch a member after this line.
void AUULD::on_window_gone() { delete this; }

// ---- initialisation ----

void AUULD::Init() {
    uCallStackTracker marker("AUULD::Init");
    HWND dialog = handle();
    // This is the window that Open returns to its caller.
    m_open_dialog = dialog;
    // Runs before any control is moved, because setup records each control's rectangle at the
    // template's size as the base for every later resize.
    m_layout.setup(dialog, IDC_UL_SPLITTER, kSplitterUpperLimitDlu, kSplitterLowerMarginDlu);

    HINSTANCE module = component::module_handle();
    m_big_icon.reset(static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(IDI_TENDWELL), IMAGE_ICON, kBigIconSize, kBigIconSize, 0)));
    m_small_icon.reset(static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(IDI_TENDWELL), IMAGE_ICON, kSmallIconSize, kSmallIconSize, 0)));
    SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_big_icon.get()));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_small_icon.get()));

    std::string intro = m_model.show_all() ? "This is a list of all installed components and their status."
                                           : "There are updated versions of the following components available.";
    intro +=
        " Select a component to see more information. You can hide updates you don't want to be notified "
        "about anymore using context menu.";
    set_item_text(dialog, IDC_UL_INTRO, intro);

    HWND view = list();
    SetWindowTheme(view, L"explorer", nullptr);
    ListView_SetExtendedListViewStyle(view, LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    // With LVIS_STATEIMAGEMASK in the callback mask, the list view asks for the checkbox image in
    // LVN_GETDISPINFOW, so the model is the only record of which rows are checked.
    ListView_SetCallbackMask(view, LVIS_STATEIMAGEMASK);

    m_splitter.attach(GetDlgItem(dialog, IDC_UL_SPLITTER));
    HWND details = GetDlgItem(dialog, IDC_UL_DETAILS);
    m_details.Attach(details);
    // Raises the rich edit's text limit to kDetailsTextLimit characters.
    SendMessageW(details, EM_EXLIMITTEXT, 0, kDetailsTextLimit);
    SendMessageW(details, EM_SHOWSCROLLBAR, SB_VERT, TRUE);

    m_show_hidden.set_options(LL_NOTIFYPARENT | LL_NOTOOLTIP);
    m_show_hidden.attach(GetDlgItem(dialog, IDC_UL_SHOW_HIDDEN));

    // The bold font copies the name label's font. It is applied to every id from IDC_UL_NAME_LABEL
    // to IDC_UL_DATE_LABEL, so those ids must stay consecutive. m_bold_font keeps it alive as long
    // as the labels use it.
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog, IDC_UL_NAME_LABEL, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    font.lfWeight = FW_BOLD;
    m_bold_font.reset(CreateFontIndirectW(&font));
    for (int id = IDC_UL_NAME_LABEL; id <= IDC_UL_DATE_LABEL; ++id)
        SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(m_bold_font.get()), FALSE);

    CheckDlgButton(dialog, IDC_UL_SHOW_ALL, m_model.show_all() ? BST_CHECKED : BST_UNCHECKED);
    FillList();
    // On an empty model select_row does nothing, because row 0 fails is_row.
    select_row(0);
    update_install_button();
    // The timer is started after filling the list.
    SetTimer(dialog, kClickGuardTimer, GetDoubleClickTime(), nullptr);

    // A manual request is shown and activated. A background check is shown without activation and
    // flashes the taskbar, so it does not take the focus.
    if (m_interactive) {
        ShowWindow(dialog, SW_SHOWNORMAL);
    } else {
        SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        flash_taskbar_button(dialog);
    }
}

// ---- the list ----

// Draws the model's rows: the hidden-updates bar, the mode's columns, the row count
// and the sort arrow.
void AUULD::FillList() {
    show_hidden_bar();
    HWND view = list();
    // Redraw is off while columns are swapped, and one full redraw follows at the end.
    SendMessageW(view, WM_SETREDRAW, FALSE, 0);
    const std::vector<list_column>& columns = list_columns(m_model.show_all());
    const int count = static_cast<int>(columns.size());
    // The new columns are inserted at 0..count-1, which pushes the old ones to the right. Deleting
    // at index count until it fails then removes every old column. For example, going from 4
    // columns to 3: the new ones sit at 0..2, the old at 3..6, and four deletions at index 3 leave
    // 3 columns.
    for (int i = 0; i < count; ++i) {
        // MapDialogRect turns the column's width in dialog units into pixels.
        RECT width = {0, 0, columns[static_cast<size_t>(i)].width_dlu, 0};
        MapDialogRect(handle(), &width);
        std::wstring title = utf8_to_wide(columns[static_cast<size_t>(i)].title);
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        c.fmt = LVCFMT_LEFT;
        c.cx = width.right;
        c.pszText = title.data();
        ListView_InsertColumn(view, i, &c);
    }
    while (ListView_DeleteColumn(view, count)) {
    }
    // Sets the virtual row count; the rows' contents come later through LVN_GETDISPINFOW.
    ListView_SetItemCountEx(view, static_cast<int>(m_model.row_count()), 0);
    SortList();
    SendMessageW(view, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(view, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The model refilled its rows: draws them and selects `row` when it is one.
void AUULD::Refill(std::optional<size_t> row) {
    FillList();
    if (row) select_row(static_cast<int>(*row));
}

// The model sorts; the header shows its arrow.
void AUULD::SortList() {
    HWND header = ListView_GetHeader(list());
    const std::optional<size_t> sorted = m_model.sorted_column();
    int count = Header_GetItemCount(header);
    for (int i = 0; i < count; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, i, &item);
        // Each header first loses both sort arrows and keeps HDF_STRING so its title still shows.
        // Only the model's sorted column then gets an arrow.
        item.fmt = (item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN)) | HDF_STRING;
        if (sorted && *sorted == static_cast<size_t>(i))
            item.fmt |= m_model.sorted_ascending() ? HDF_SORTDOWN : HDF_SORTUP;
        Header_SetItem(header, i, &item);
    }
}

void AUULD::on_header_click(int column) {
    // A negative column, or a click the model refuses, leaves the list as it is.
    if (column < 0 || !m_model.click_column(static_cast<size_t>(column))) return;
    SortList();
    // Every row is redrawn, because the model's order changed while the list view holds no text of
    // its own.
    ListView_RedrawItems(list(), 0, static_cast<int>(m_model.row_count()) - 1);
    InvalidateRect(list(), nullptr, FALSE);
}

int AUULD::selected_row() const { return ListView_GetNextItem(list(), -1, LVNI_SELECTED); }

std::optional<size_t> AUULD::take_selection() {
    const int row = selected_row();
    // The highlight is cleared even for a row outside the model. Only a real row is answered.
    if (row >= 0) ListView_SetItemState(list(), row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (!is_row(row)) return std::nullopt;
    return static_cast<size_t>(row);
}

void AUULD::select_row(int row) {
    HWND view = list();
    if (!is_row(row)) return;
    // Index -1 clears the selection and focus of every item, so only `row` ends up selected.
    ListView_SetItemState(view, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(view, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The selection mark is the anchor that shift-click extends from.
    ListView_SetSelectionMark(view, row);
    ListView_EnsureVisible(view, row, FALSE);
}

void AUULD::update_install_button() { EnableWindow(GetDlgItem(handle(), IDC_UL_INSTALL), m_model.any_chosen()); }

void AUULD::show_hidden_bar() {
    const int show = m_model.hidden_bar_shown() ? SW_SHOW : SW_HIDE;
    ShowWindow(GetDlgItem(handle(), IDC_UL_HIDDEN_NOTE), show);
    ShowWindow(GetDlgItem(handle(), IDC_UL_SHOW_HIDDEN), show);
}

void AUULD::show_details(size_t row) {
    const entry_details details = details_of(m_model.row_entry(row));
    HWND dialog = handle();
    set_item_text(dialog, IDC_UL_NAME, details.name);
    set_item_text(dialog, IDC_UL_INSTALLED, details.installed_version);
    set_item_text(dialog, IDC_UL_LATEST, details.offered_version);
    set_item_text(dialog, IDC_UL_AUTHOR, details.author);
    set_item_text(dialog, IDC_UL_DATE, details.release_date);
    // Notes the converter cannot read are shown as plain text rather than leaving the
    // previous component's notes in view.
    if (!m_details.SetHtml(details.notes_html)) m_details.SetPlainText(details.notes_html);
}

void AUULD::NoSelection() {
    // Relies on IDC_UL_NAME through IDC_UL_DATE being consecutive ids.
    for (int id = IDC_UL_NAME; id <= IDC_UL_DATE; ++id) set_item_text(handle(), id, "");
    m_details.SetHtml(kNoSelection);
}

bool AUULD::Toggle(int row) {
    // Answers false for a row outside the model or one the model will not toggle. Otherwise it
    // redraws that row and updates Install.
    if (!is_row(row) || !m_model.toggle(static_cast<size_t>(row))) return false;
    ListView_RedrawItems(list(), row, row);
    update_install_button();
    return true;
}

LRESULT AUULD::ULNot(NMHDR* header) {
    uCallStackTracker marker("AUULD::ULNot");
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        // Rows outside the model get no answer, and their text and state are left as the list view
        // gave them.
        if (!is_row(item.iItem)) return 0;
        const auto row = static_cast<size_t>(item.iItem);
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
            // A negative sub-item is passed to cell_text as SIZE_MAX.
            const size_t column = item.iSubItem < 0 ? SIZE_MAX : static_cast<size_t>(item.iSubItem);
            std::wstring text = utf8_to_wide(m_model.cell_text(row, column));
            // Text is cut to fit the buffer with its terminator. With cchTextMax 260 and a
            // 300-character text, 259 characters are copied and then a 0.
            size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
            text.copy(item.pszText, n);
            item.pszText[n] = 0;
        }
        if (item.mask & LVIF_STATE) {
            item.stateMask = LVIS_STATEIMAGEMASK;
            // State image 2 is a ticked box and 1 an empty one; 0 shows no box, for rows the model
            // says are not checkable.
            item.state = m_model.row_checkable(row) ? INDEXTOSTATEIMAGEMASK(m_model.row_checked(row) ? 2 : 1) : 0;
        }
        return 0;
    }
    case LVN_ITEMCHANGED: {
        auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        if (change->iItem < 0) return 0;
        UINT state = ListView_GetItemState(list(), change->iItem, LVIS_SELECTED | LVIS_FOCUSED);
        // Details change only for the row that is both selected and focused. A row that is just
        // selected is only redrawn.
        if (state == (LVIS_SELECTED | LVIS_FOCUSED) && is_row(change->iItem))
            show_details(static_cast<size_t>(change->iItem));
        else if (state == LVIS_SELECTED)
            ListView_RedrawItems(list(), change->iItem, change->iItem);
        return 0;
    }
    case NM_CLICK: {
        auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
        LVHITTESTINFO hit{};
        hit.pt = click->ptAction;
        ListView_SubItemHitTest(list(), &hit);
        // Since checkbox state is a callback, the list view cannot toggle it itself. A click on
        // the state icon toggles it through the model.
        if (hit.iItem >= 0 && (hit.flags & LVHT_ONITEMSTATEICON)) Toggle(hit.iItem);
        return 0;
    }
    case LVN_KEYDOWN: {
        auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
        int row = selected_row();
        // Space toggles the selected row, and the simple beep marks a toggle the model refused.
        if (key->wVKey == VK_SPACE && row >= 0 && !Toggle(row)) MessageBeep(kSimpleBeep);
        return 0;
    }
    case LVN_COLUMNCLICK: on_header_click(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem); return 0;
    default: return 0;
    }
}

// ---- hiding ----

void AUULD::CM(LPARAM position) {
    uCallStackTracker marker("AUULD::CM");
    HWND view = list();
    POINT point = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    int row;
    // (-1, -1) means the menu came from the keyboard. It then opens at the bottom-left of the
    // selected row's label, in screen coordinates.
    if (point.x == -1 && point.y == -1) {
        row = selected_row();
        if (row < 0) return;
        RECT label;
        ListView_GetItemRect(view, row, &label, LVIR_LABEL);
        point = {label.left, label.bottom - 1};
        ClientToScreen(view, &point);
    } else {
        LVHITTESTINFO hit{};
        hit.pt = point;
        ScreenToClient(view, &hit.pt);
        row = ListView_HitTest(view, &hit);
        // A mouse request opens the menu only over an item.
        if (row < 0 || !(hit.flags & LVHT_ONITEM)) return;
    }
    if (!is_row(row)) return;

    menu_t menu(CreatePopupMenu());
    UINT flags = MF_STRING;
    // A row the model will not hide still gets the item, greyed out. It is checked when the row is
    // already hidden.
    const bool enabled = m_model.can_hide(static_cast<size_t>(row));
    if (!enabled) flags |= MF_GRAYED;
    if (m_model.row_entry(static_cast<size_t>(row)).hidden) flags |= MF_CHECKED;
    AppendMenuW(menu.get(), flags, kHideCommand, L"Don't show this update anymore");
    UINT chosen = static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, point.x,
                                                   point.y, 0, handle(), nullptr));
    // `enabled` is tested again here. Dismissing the menu returns 0, which never matches
    // kHideCommand.
    if (chosen == kHideCommand && enabled) hide_or_unhide(row);
}

void AUULD::hide_or_unhide(int row) {
    HWND view = list();
    // In updates mode the row goes: it is unselected first.
    if (!m_model.show_all()) ListView_SetItemState(view, row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    const update_list_model::hide_outcome outcome = m_model.toggle_hidden(static_cast<size_t>(row), settings_in_use());
    // When the row stays, only it is redrawn. When it goes, the count is reset without scrolling,
    // then the model's next row is selected, or the details are cleared when there is none.
    if (!outcome.row_removed) {
        ListView_RedrawItems(view, row, row);
    } else {
        ListView_SetItemCountEx(view, static_cast<int>(m_model.row_count()), LVSICF_NOSCROLL);
        if (outcome.next_row)
            select_row(static_cast<int>(*outcome.next_row));
        else
            NoSelection();
        show_hidden_bar();
    }
    update_install_button();
}

void AUULD::on_show_hidden() {
    const std::optional<size_t> selected = take_selection();
    // The model gets the row that was selected and answers the row to select after the refill.
    Refill(m_model.show_hidden(settings_in_use(), selected));
    SetFocus(list());
    show_hidden_bar();
}

// ---- messages ----

INT_PTR AUULD::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: return on_init_dialog();
    case WM_NOTIFY: return on_notify(wparam, lparam);
    case WM_CONTEXTMENU:
        // Only the list has a context menu, but the message counts as handled for every window.
        if (reinterpret_cast<HWND>(wparam) == list()) CM(lparam);
        return TRUE;
    case WM_COMMAND: return on_command(LOWORD(wparam));
    case WM_TIMER: on_timer(wparam); return TRUE;
    // HIWORD(lparam) is the new client height.
    case WM_SIZE: m_layout.on_size(wparam, HIWORD(lparam)); return TRUE;
    case WM_GETMINMAXINFO: m_layout.on_get_min_max_info(*reinterpret_cast<MINMAXINFO*>(lparam)); return TRUE;
    case WM_ACTIVATE: on_activate(LOWORD(wparam)); return FALSE;
    case WM_CLOSE: DestroyWindow(handle()); return TRUE;
    case WM_DESTROY: on_destroy(); return FALSE;
    default: return FALSE;
    }
}

INT_PTR AUULD::on_init_dialog() {
    // Registered first, so that the host's message loop gives the dialog its keyboard
    // handling from the start.
    register_modeless_dialog(handle());
    m_registered = true;
    Init();
    // Only a dialog the user asked for lets the dialog manager set the focus.
    return m_interactive;
}

INT_PTR AUULD::on_notify(WPARAM wparam, LPARAM lparam) {
    HWND dialog = handle();
    auto* header = reinterpret_cast<NMHDR*>(lparam);
    // List notifications are answered by ULNot, and dialog_result hands its result back as the
    // dialog procedure needs.
    if (header->idFrom == IDC_UL_LIST) return dialog_result(dialog, ULNot(header));
    if (header->idFrom == IDC_UL_DETAILS)
        return dialog_result(dialog, SendMessageW(header->hwndFrom, AURichView::reflected_notify, wparam, lparam));
    if (header->idFrom == IDC_UL_SPLITTER && header->code == AUSplitter::splitter_moved) {
        // The layout limits the dragged top before it moves anything.
        m_layout.on_splitter_moved(reinterpret_cast<splitter_notification*>(header)->top);
        return TRUE;
    }
    return FALSE;
}

INT_PTR AUULD::on_command(UINT id) {
    switch (id) {
    case IDC_UL_CLOSE: DestroyWindow(handle()); return TRUE;
    case IDC_UL_SHOW_ALL: on_show_all(); return TRUE;
    case IDC_UL_SHOW_HIDDEN: on_show_hidden(); return TRUE;
    case IDC_UL_INSTALL: Install(); return TRUE;
    default: return FALSE;
    }
}

void AUULD::on_show_all() {
    const std::optional<size_t> selected = take_selection();
    Refill(m_model.toggle_show_all(selected));
    // If the other mode has no rows, the details of the old selection are cleared.
    if (m_model.row_count() == 0) NoSelection();
}

// The click guard is over: both buttons may be pressed.
void AUULD::on_timer(UINT_PTR timer) {
    if (timer != kClickGuardTimer) return;
    HWND dialog = handle();
    // Killed on its first tick, so the buttons are enabled only once.
    KillTimer(dialog, kClickGuardTimer);
    EnableWindow(GetDlgItem(dialog, IDC_UL_CLOSE), TRUE);
    EnableWindow(GetDlgItem(dialog, IDC_UL_INSTALL), TRUE);
}

// A check whose dialog opened in the background counts as done once the user has
// seen the dialog.
void AUULD::on_activate(WORD how) {
    // Saved at most once: after saving, m_pending_check_time is 0.
    if ((how == WA_ACTIVE || how == WA_CLICKACTIVE) && m_pending_check_time) {
        settings_in_use().set_last_check_time(m_pending_check_time);
        m_pending_check_time = 0;
    }
}

void AUULD::on_destroy() {
    HWND dialog = handle();
    // The caller's handle is cleared only while it still names this dialog, which also lets Flash
    // and Open see that no dialog is open.
    if (m_open_dialog == dialog) m_open_dialog = nullptr;
    KillTimer(dialog, kClickGuardTimer);
    unregister_modeless_dialog(dialog);
    // With m_registered false, the destructor does not unregister a second time.
    m_registered = false;
}

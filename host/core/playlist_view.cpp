/*
 * Builds a playlist combo box and a report list as children of `parent`. refresh fills the combo
 * from the collection, then show_items rebuilds the rows with callback text and with the
 * collection's selection and focus. row_at reads each row's texts only when the list first asks
 * for them (LVN_GETDISPINFO) and caches them in m_rows. User changes flow back through
 * LVN_ITEMCHANGED into the collection, except while m_showing is set during a rebuild. on_command
 * switches the active playlist, and on_context_menu turns a click or key into a screen point.
 */
#include "playlist_view.h"

#include "frame/file_info_impl.h"
#include "frame/utf16_win.h"
#include "local_filesystem.h"

namespace {

constexpr int kComboHeight = 200;  // with its drop-down part
constexpr int kGap = 4;

struct column {
    const wchar_t* title;
    int width;
};
// Widths are in pixels, and the order gives the subitem index that on_notify maps: 0 is #, 1
// Artist, 2 Title and 3 Path.
constexpr column kColumns[] = {{L"#", 40}, {L"Artist", 150}, {L"Title", 200}, {L"Path", 330}};

}  // namespace

playlist_view::playlist_view(HWND parent, media_collection& media, std::function<void(POINT)> on_context_menu)
    : m_media(media), m_on_context_menu(std::move(on_context_menu)) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    m_playlists = CreateWindowExW(0, WC_COMBOBOXW, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 0,
                                  0, parent, nullptr, instance, nullptr);
    m_list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 0, 0, parent,
                             nullptr, instance, nullptr);
    SendMessageW(m_playlists, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(m_list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ListView_SetExtendedListViewStyle(m_list, LVS_EX_FULLROWSELECT);
    int index = 0;
    for (const column& c : kColumns) {
        LVCOLUMNW lvc{};
        lvc.mask = LVCF_TEXT | LVCF_WIDTH;
        lvc.pszText = const_cast<wchar_t*>(c.title);
        lvc.cx = c.width;
        ListView_InsertColumn(m_list, index++, &lvc);
    }
}

void playlist_view::move(const RECT& area) {
    RECT combo;
    // The combo gets the height with its drop-down open; GetWindowRect then reads back the height
    // it actually shows when closed.
    MoveWindow(m_playlists, area.left, area.top, area.right - area.left, kComboHeight, TRUE);
    GetWindowRect(m_playlists, &combo);
    // For example, with area.top 10 and a closed combo 24 high, the list starts at 10 + 24 + 4 =
    // 38.
    int top = area.top + (combo.bottom - combo.top) + kGap;
    // A too-small area gives the list zero height rather than a negative one.
    MoveWindow(m_list, area.left, top, area.right - area.left, area.bottom > top ? area.bottom - top : 0, TRUE);
}

void playlist_view::refresh() {
    m_showing = true;
    SendMessageW(m_playlists, CB_RESETCONTENT, 0, 0);
    for (const host_playlist& playlist : m_media.playlists())
        SendMessageW(m_playlists, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(utf8_to_wide(playlist.name).c_str()));
    size_t active = m_media.active_playlist();
    // -1 clears the combo's selection when there is no active playlist.
    SendMessageW(m_playlists, CB_SETCURSEL, active < m_media.playlists().size() ? static_cast<WPARAM>(active) : -1, 0);
    show_items();
    m_showing = false;
}

void playlist_view::show_items() {
    ListView_DeleteAllItems(m_list);
    // Dropping m_rows discards the cached texts, so they are read again for the new contents.
    m_rows.clear();
    size_t active = m_media.active_playlist();
    // With no active playlist, the list and m_rows stay empty, and display requests are then
    // ignored.
    if (active >= m_media.playlists().size()) return;
    const host_playlist& playlist = m_media.playlists()[active];
    m_rows.resize(playlist.items.size());
    ListView_SetItemCount(m_list, static_cast<int>(playlist.items.size()));
    for (size_t i = 0; i < playlist.items.size(); ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_STATE;
        item.iItem = static_cast<int>(i);
        item.pszText = LPSTR_TEXTCALLBACKW;
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        // Each row starts with the collection's own selection and focus, so the view matches the
        // collection after every rebuild.
        item.state = (playlist.selected[i] ? LVIS_SELECTED : 0) | (playlist.focus == i ? LVIS_FOCUSED : 0);
        ListView_InsertItem(m_list, &item);
    }
    if (playlist.focus < playlist.items.size()) ListView_EnsureVisible(m_list, static_cast<int>(playlist.focus), FALSE);
}

const playlist_view::row& playlist_view::row_at(size_t item) {
    row& r = m_rows[item];
    // A row's texts are read once and then kept until the next show_items.
    if (r.known) return r;
    r.known = true;
    const host_playlist& playlist = m_media.playlists()[m_media.active_playlist()];
    metadb_handle* track = playlist.items[item].get_ptr();
    std::string local = local_path_of(track->get_path());
    // A location that maps to a local file shows that file; any other location shows as stored.
    r.path = utf8_to_wide(local.empty() ? track->get_path() : local);
    file_info_impl info;
    if (track->get_info(info)) {
        // A missing field leaves the text empty.
        if (const char* artist = info.meta_get("artist")) r.artist = utf8_to_wide(artist);
        if (const char* title = info.meta_get("title")) r.title = utf8_to_wide(title);
    }
    return r;
}

bool playlist_view::on_notify(NMHDR& header) {
    if (header.hwndFrom != m_list) return false;
    if (header.code == LVN_GETDISPINFOW) {
        auto& info = reinterpret_cast<NMLVDISPINFOW&>(header);
        size_t item = static_cast<size_t>(info.item.iItem);
        // Requests without text, or for rows beyond m_rows, are answered as handled with no text.
        if (!(info.item.mask & LVIF_TEXT) || item >= m_rows.size()) return true;
        const row& r = row_at(item);
        const std::wstring* text = &r.path;
        switch (info.item.iSubItem) {
        case 0:
            // Numbers count from 1, so item 0 shows "1".
            m_number = std::to_wstring(item + 1);
            text = &m_number;
            break;
        case 1: text = &r.artist; break;
        case 2: text = &r.title; break;
        // Subitem 3, and any higher one, shows the path.
        default: break;
        }
        // The list copies the text before the next notification.
        info.item.pszText = const_cast<wchar_t*>(text->c_str());
        return true;
    }
    if (header.code == LVN_ITEMCHANGED && !m_showing) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if (!(change.uChanged & LVIF_STATE)) return true;
        const size_t playlist = m_media.active_playlist();
        const bool selected = (change.uNewState & LVIS_SELECTED) != 0;
        // XOR picks out a change of the selected bit alone; focus-only changes skip this step.
        if ((change.uNewState ^ change.uOldState) & LVIS_SELECTED) {
            // An item of -1 means the change applies to every item.
            if (change.iItem < 0) {
                for (size_t i = 0; i < m_rows.size(); ++i) m_media.set_selected(playlist, i, selected);
            } else {
                m_media.set_selected(playlist, static_cast<size_t>(change.iItem), selected);
            }
        }
        if (change.iItem >= 0 && ((change.uNewState ^ change.uOldState) & LVIS_FOCUSED)) {
            const size_t item = static_cast<size_t>(change.iItem);
            // A lost focus clears the collection only if it still points at that item, so a loss
            // reported after another item gained focus does not wipe the new focus.
            if (change.uNewState & LVIS_FOCUSED)
                m_media.set_focus(playlist, item);
            else if (playlist < m_media.playlists().size() && m_media.playlists()[playlist].focus == item)
                m_media.set_focus(playlist, host_playlist::no_item);
        }
        return true;
    }
    return false;
}

bool playlist_view::on_command(WPARAM wparam, LPARAM lparam) {
    // Commands from any other control are left to the parent.
    if (reinterpret_cast<HWND>(lparam) != m_playlists || !m_playlists) return false;
    if (HIWORD(wparam) == CBN_SELCHANGE) {
        LRESULT chosen = SendMessageW(m_playlists, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL answers -1 when nothing is chosen, and the active playlist then stays as it
        // was.
        if (chosen >= 0) m_media.set_active_playlist(static_cast<size_t>(chosen));
        // The list is rebuilt under m_showing so that its insertions do not echo into the
        // collection.
        m_showing = true;
        show_items();
        m_showing = false;
    }
    return true;
}

bool playlist_view::on_context_menu(HWND from, LPARAM position) {
    if (from != m_list) return false;
    // The coordinates are signed because screen points left of or above the primary monitor are
    // negative.
    POINT at{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    // A position of -1 means the menu was asked for from the keyboard.
    if (position == -1) {
        // From the keyboard: at the focused item, or the list's corner.
        RECT r{};
        int focused = ListView_GetNextItem(m_list, -1, LVNI_FOCUSED);
        // Without a focused item the rectangle is all zero, which puts the point at the list's
        // top-left corner.
        if (focused < 0 || !ListView_GetItemRect(m_list, focused, &r, LVIR_LABEL)) r = RECT{};
        at = {r.left, r.bottom};
        ClientToScreen(m_list, &at);
    }
    // Without a callback the message still counts as handled.
    if (m_on_context_menu) m_on_context_menu(at);
    return true;
}

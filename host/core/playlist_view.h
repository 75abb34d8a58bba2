// The playlist view of the main window: a drop-down list of the playlists, which
// switches the active playlist, and a list (report style: #, Artist, Title, Path) of
// the active playlist's tracks with multiple selection and a focused item, both kept
// in the media collection. A right click or the keyboard (Shift+F10, the menu key)
// asks for the context menu of the selection. Main thread.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "media_collection.h"

class playlist_view {
public:
    // `on_context_menu` gets the screen point where the menu goes.
    playlist_view(HWND parent, media_collection& media, std::function<void(POINT)> on_context_menu);
    playlist_view(const playlist_view&) = delete;
    playlist_view& operator=(const playlist_view&) = delete;

    // Places the controls in `area` (the parent's client coordinates).
    void move(const RECT& area);
    // Shows the playlists, and the active playlist's tracks, selection and focus, as
    // the media collection holds them now.
    void refresh();
    HWND list() const { return m_list; }

    // The parent's messages, handed on: true when the view handled them.
    bool on_notify(NMHDR& header);
    bool on_command(WPARAM wparam, LPARAM lparam);
    bool on_context_menu(HWND from, LPARAM position);

private:
    struct row {
        bool known = false;
        std::wstring artist, title, path;
    };
    const row& row_at(size_t item);
    void show_items();

    media_collection& m_media;
    std::function<void(POINT)> m_on_context_menu;
    HWND m_playlists = nullptr;  // children of the parent, which destroys them
    HWND m_list = nullptr;
    std::vector<row> m_rows;  // the active playlist's texts, read when first shown
    std::wstring m_number;    // the # column's text handed out last
    bool m_showing = false;   // while refresh sets the list: no echo into the collection
};

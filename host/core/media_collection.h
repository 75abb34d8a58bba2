// The media library and the playlists, as the host reads them from its profile
// folder: library.txt and one playlists\NAME.txt per playlist (format in
// track_list_file.h). The library and playlist services and the host's own views
// read them here, and the playlist view changes the active playlist, the selection
// and the focus, and adds tracks (saved at once). Main thread.
#pragma once

#include <string>
#include <vector>

#include "frame/api/metadb_handle.h"
#include "guarded_call.h"
#include "track_database.h"

struct track_list_entry;

struct host_playlist {
    static constexpr size_t no_item = ~static_cast<size_t>(0);

    std::string name;        // the file name without ".txt", UTF-8
    std::wstring file_name;  // in the playlists folder
    bool locked = false;
    std::vector<service_ptr_t<metadb_handle>> items;
    std::vector<bool> selected;  // one flag per item
    size_t focus = no_item;      // the item with the keyboard focus, or no_item
};

class media_collection {
public:
    explicit media_collection(track_database& tracks) : m_tracks(tracks) {}

    // Replaces the library and the playlists with those stored in `profile_folder`.
    // A missing file or folder means none; every unreadable file and skipped line
    // is one line through `report`. Local paths become canonical ("file://" and the
    // full path); other paths stay as written. The library lists each location once;
    // playlists keep repeats. Playlists come in the order of their file names,
    // compared without regard to case.
    void load(const std::wstring& profile_folder, const report_line& report);

    const std::vector<service_ptr_t<metadb_handle>>& library_items() const { return m_library; }
    const std::vector<host_playlist>& playlists() const { return m_playlists; }
    // Whether the last load found library.txt or the playlists folder.
    bool found_any_file() const { return m_found_files; }

    // The playlist the user works in (the first one after loading), or
    // host_playlist::no_item when there is none.
    size_t active_playlist() const { return m_active; }
    // Ignored for an index beyond the playlists.
    void set_active_playlist(size_t playlist);
    // Selects items `first` to `last` (inclusive; below the item count) of a playlist
    // alone and gives `first` the focus.
    void select_range(size_t playlist, size_t first, size_t last);
    // One item's selection flag, and the focus (no_item for none), as the view sets them.
    void set_selected(size_t playlist, size_t item, bool selected);
    void set_focus(size_t playlist, size_t item);
    // Appends the selected items of a playlist, in their order, to `out`.
    void get_selection(size_t playlist, metadb_handle_list& out) const;

    // Adds local files (UTF-8 paths) at the end of the active playlist; when there is
    // no playlist, one named "Default" is made for them. The playlist file is written
    // first (the old content kept, see append_to_track_list_file); only when that
    // succeeds do the tracks join the playlist. Throws the reason (a locked playlist,
    // a file that cannot be written); then nothing changed.
    void add_to_active_playlist(const std::vector<std::string>& paths);

private:
    service_ptr_t<metadb_handle> handle_of(const track_list_entry& entry);
    host_playlist* playlist_at(size_t index);

    track_database& m_tracks;
    std::vector<service_ptr_t<metadb_handle>> m_library;
    std::vector<host_playlist> m_playlists;
    std::wstring m_playlist_folder;
    size_t m_active = host_playlist::no_item;
    bool m_found_files = false;
};

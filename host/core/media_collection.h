// The media library and the playlists, as the host reads them from its profile
// folder: library.txt and one playlists\NAME.txt per playlist (format in
// track_list_file.h). The library and playlist services and the host's own views
// read them here. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/api/metadb_handle.h"
#include "track_database.h"

struct track_list_entry;

struct host_playlist {
    std::string name;  // the file name without ".txt", UTF-8
    bool locked = false;
    std::vector<service_ptr_t<metadb_handle>> items;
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
    void load(const std::wstring& profile_folder, const std::function<void(const std::string&)>& report);

    const std::vector<service_ptr_t<metadb_handle>>& library_items() const { return m_library; }
    const std::vector<host_playlist>& playlists() const { return m_playlists; }
    // Whether the last load found library.txt or the playlists folder.
    bool found_any_file() const { return m_found_files; }

private:
    service_ptr_t<metadb_handle> handle_of(const track_list_entry& entry);

    track_database& m_tracks;
    std::vector<service_ptr_t<metadb_handle>> m_library;
    std::vector<host_playlist> m_playlists;
    bool m_found_files = false;
};

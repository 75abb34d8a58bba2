// The host's media library, playlists and current track, as components see them. Main thread.
// Portable: no Windows header.
#pragma once

#include <cstddef>

#include "metadb_handle.h"
#include "service.h"

class library_manager : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{FEBD85B5-C12D-45B5-B55D-0D3F432B0C6B}");

    // Appends every item of the library to `out`.
    virtual void get_all_items(metadb_handle_list& out) = 0;
};

class playlist_manager : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{D8D51855-D79D-49B8-97A8-065785FA2426}");

    virtual size_t get_playlist_count() = 0;
    // For a playlist index below get_playlist_count().
    virtual size_t playlist_get_item_count(size_t playlist) = 0;
    // Whether the playlist carries a lock (an autoplaylist and the like): its content
    // is managed by something other than the user.
    virtual bool playlist_lock_is_present(size_t playlist) = 0;

    // The playlist the user works in, or no_index when there is none.
    virtual size_t get_active_playlist() = 0;
    // The item with the keyboard focus in the playlist, or no_index.
    virtual size_t playlist_get_focus_item(size_t playlist) = 0;
    // Sets `out` to the track at `item`; false (and `out` left) when there is none.
    virtual bool playlist_get_item_handle(service_ptr_t<metadb_handle>& out, size_t playlist, size_t item) = 0;

    static constexpr size_t no_index = ~static_cast<size_t>(0);
};

// The track the player plays or last played.
class playback_control : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{BF803668-2977-4C71-B9AB-5C77C338C970}");

    // Sets `out` to the current track; false when there is none.
    virtual bool get_now_playing(service_ptr_t<metadb_handle>& out) = 0;
};

// The host's media library and playlists, as components see them. Main thread.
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
};

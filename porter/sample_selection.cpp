/*
 * Picks one track by trying the host's services in turn: playback first, then the playlists, then
 * the database, each fetched with optional_service so that a missing service only skips its way.
 * item_at guards every playlist lookup, and sample_from_database closes every path that gets past
 * playback.
 */
#include "sample_selection.h"

#include "frame/api/exceptions.h"
#include "frame/api/library.h"
#include "frame/api/metadb.h"
#include "frame/service_lookup.h"

namespace {

// The service when the host offers exactly one; none otherwise, so that a host without
// it still gets the page, with the other ways to a sample.
template <class T>
service_ptr_t<T> optional_service() {
    try {
        return lookup_exactly_one<T>();
    } catch (const exception_service_not_found&) {
        return nullptr;
    }
}

bool item_at(playlist_manager& playlists, size_t playlist, size_t item, service_ptr_t<metadb_handle>& out) {
    // Both indexes must be real and the host must answer with a non-null handle; a focus of
    // no_index fails here.
    return playlist != playlist_manager::no_index && item != playlist_manager::no_index &&
           playlists.playlist_get_item_handle(out, playlist, item) && out;
}

service_ptr_t<metadb_handle> sample_from_database() {
    service_ptr_t<metadb_handle> track;
    if (service_ptr_t<metadb> database = optional_service<metadb>())
        database->handle_create(track, make_playable_location("silence://1", 0));
    return track;
}

}  // namespace

service_ptr_t<metadb_handle> find_sample_track() {
    service_ptr_t<metadb_handle> track;
    service_ptr_t<playback_control> playback = optional_service<playback_control>();
    // A true answer with a null handle still falls through to the playlists.
    if (playback && playback->get_now_playing(track) && track) return track;

    service_ptr_t<playlist_manager> playlists = optional_service<playlist_manager>();
    if (!playlists) return sample_from_database();
    const size_t count = playlists->get_playlist_count();
    const size_t active = playlists->get_active_playlist();
    if (active != playlist_manager::no_index &&
        item_at(*playlists, active, playlists->playlist_get_focus_item(active), track))
        return track;
    // This pass visits the active playlist again, which item_at refuses as before.
    for (size_t p = 0; p < count; ++p)
        if (item_at(*playlists, p, playlists->playlist_get_focus_item(p), track)) return track;
    if (active != playlist_manager::no_index && playlists->playlist_get_item_count(active) > 0 &&
        item_at(*playlists, active, 0, track))
        return track;
    for (size_t p = 0; p < count; ++p)
        if (playlists->playlist_get_item_count(p) > 0 && item_at(*playlists, p, 0, track)) return track;
    return sample_from_database();
}

/*
 * Answers the library and playlist services by reading the media collection on each call, with no
 * copy of its own, so answers follow every reload and view change. Each index is checked against
 * the current playlists before use.
 */
#include "media_services.h"

void library_manager_impl::get_all_items(metadb_handle_list& out) {
    for (const auto& item : m_media.library_items()) out.add_item(item.get_ptr());
}

size_t playlist_manager_impl::get_playlist_count() { return m_media.playlists().size(); }

size_t playlist_manager_impl::playlist_get_item_count(size_t playlist) {
    const auto& lists = m_media.playlists();
    return playlist < lists.size() ? lists[playlist].items.size() : 0;
}

bool playlist_manager_impl::playlist_lock_is_present(size_t playlist) {
    const auto& lists = m_media.playlists();
    return playlist < lists.size() && lists[playlist].locked;
}

size_t playlist_manager_impl::get_active_playlist() {
    size_t active = m_media.active_playlist();
    // no_item, or an index left beyond a shorter list, both answer no_index.
    return active < m_media.playlists().size() ? active : no_index;
}

size_t playlist_manager_impl::playlist_get_focus_item(size_t playlist) {
    const auto& lists = m_media.playlists();
    // A focus at or beyond the item count, including no_item, answers no_index.
    if (playlist >= lists.size() || lists[playlist].focus >= lists[playlist].items.size()) return no_index;
    return lists[playlist].focus;
}

bool playlist_manager_impl::playlist_get_item_handle(service_ptr_t<metadb_handle>& out, size_t playlist, size_t item) {
    const auto& lists = m_media.playlists();
    if (playlist >= lists.size() || item >= lists[playlist].items.size()) return false;
    // `out` is written only on success; a false answer leaves it unchanged.
    out = lists[playlist].items[item];
    return true;
}

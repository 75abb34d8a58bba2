// The library and playlist services over the host's media collection. Main thread.
// A playlist index at or beyond the count answers 0 items, no lock, no focus.
#pragma once

#include "frame/api/library.h"
#include "media_collection.h"

class library_manager_impl : public library_manager {
public:
    explicit library_manager_impl(const media_collection& media) : m_media(media) {}

    void get_all_items(metadb_handle_list& out) override;

private:
    const media_collection& m_media;
};

class playlist_manager_impl : public playlist_manager {
public:
    explicit playlist_manager_impl(const media_collection& media) : m_media(media) {}

    size_t get_playlist_count() override;
    size_t playlist_get_item_count(size_t playlist) override;
    bool playlist_lock_is_present(size_t playlist) override;
    size_t get_active_playlist() override;
    size_t playlist_get_focus_item(size_t playlist) override;
    bool playlist_get_item_handle(service_ptr_t<metadb_handle>& out, size_t playlist, size_t item) override;

private:
    const media_collection& m_media;
};

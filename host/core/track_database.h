// The host's track handles: one metadb_handle object per location (path and
// subsong) for as long as someone holds it, so that equal locations compare equal as
// pointers too.
// A handle's get_info reads the file through host/media (by its extension) and keeps
// what it read while the file's size and write time stay the same, until forget_info.
// Any thread: lookups and the handles' last releases are serialised by one lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frame/api/metadb_handle.h"

class track_database {
public:
    track_database();
    ~track_database();
    track_database(const track_database&) = delete;
    track_database& operator=(const track_database&) = delete;

    // The handle of (path, subsong): the living one when there is one, else a new one.
    // `path` is taken as it is; callers make it canonical first. Handles may outlive
    // the database.
    service_ptr_t<metadb_handle> handle_for(const std::string& path, uint32_t subsong);

    // How many handles are alive now.
    size_t live_count() const;

    // Forgets what was read from the file at `path` (a handle's path), so that the
    // next get_info reads it again. Called after the file's tags were written.
    void forget_info(const std::string& path);

    struct shared_state;

private:
    std::shared_ptr<shared_state> m_state;
};

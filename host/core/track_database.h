// The host's track handles: one metadb_handle object per location (path and
// subsong) for as long as someone holds it, so that equal locations compare equal as
// pointers too.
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

    struct shared_state;

private:
    std::shared_ptr<shared_state> m_state;
};

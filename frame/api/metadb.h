// The host's track database: it makes the track handle of a location.
// Portable: no Windows header.
#pragma once

#include <cstdint>

#include "metadb_handle.h"
#include "service.h"

// A location: a path as the host's file systems name it and a subsong index.
struct make_playable_location {
    make_playable_location(const char* path_, uint32_t subsong_) : path(path_), subsong(subsong_) {}
    const char* path;
    uint32_t subsong;
};

class metadb : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{609D48C8-C6A6-4784-8BBD-FDD32BF0740E}");

    // The handle of `location`: the living one when there is one, else a new one.
    // Any path is accepted (the file need not exist). Main thread.
    virtual void handle_create(service_ptr_t<metadb_handle>& out, const make_playable_location& location) = 0;
};

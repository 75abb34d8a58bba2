// Where the catalogue is kept: an interface with an SQLite and a PostgreSQL
// implementation, opened by open_catalogue_store() (store_location.h).
//
// A store object belongs to one thread at a time. Every operation throws
// std::runtime_error when the database fails (store_unavailable when it cannot be
// reached).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/catalogue/catalogue.h"

class catalogue_store {
public:
    virtual ~catalogue_store() = default;

    // Every entry, ordered by file name key (bytewise).
    virtual std::vector<catalogue_entry> read_all() = 0;

    // Validates `entries` (throws std::invalid_argument, see validate_catalogue()) and
    // replaces the whole catalogue with them in one transaction: on any failure the
    // catalogue stays as it was. Serving nodes that listen are told in the same
    // transaction (PostgreSQL), so none misses a committed change.
    virtual void replace_all(const std::vector<catalogue_entry>& entries) = 0;
};

// The SQLite file at `path`, created when missing; its schema is migrated on opening.
std::unique_ptr<catalogue_store> open_sqlite_catalogue_store(const std::string& path);
// The PostgreSQL database at `uri`, connected when first used; its schema is
// migrated by `db migrate` only (store_location.h checks it).
std::unique_ptr<catalogue_store> open_postgres_catalogue_store(const std::string& uri);

// The channel on which a PostgreSQL store announces a replaced catalogue.
constexpr const char* catalogue_changed_channel = "update_server_catalogue";

// Where the stores are, from the command line's --db (and --stats-db), and the one
// place that opens them:
//   --db FILE            SQLite: the catalogue in FILE, the statistics in --stats-db or
//                        statistics.db beside FILE; both migrated on opening.
//   --db postgresql://…  (or postgres://) both in that PostgreSQL database, whose
//                        schema only `db migrate` changes: opening refuses a database
//                        whose schema is older than this program's.
#pragma once

#include <memory>
#include <string>

#include "server/catalogue/catalogue_store.h"
#include "server/statistics/statistics_store.h"

// Whether `db` names a PostgreSQL database (postgresql://... or postgres://...).
bool is_postgres_uri(const std::string& db);

struct store_location {
    std::string postgres_uri;     // not empty: both stores in this PostgreSQL database
    std::string catalogue_path;   // SQLite
    std::string statistics_path;  // SQLite

    bool is_postgres() const { return !postgres_uri.empty(); }
    // For logs: each store's place, without a password the URI may hold.
    std::string catalogue_description() const;
    std::string statistics_description() const;
};

// Throws std::invalid_argument when --stats-db is given with a PostgreSQL --db.
store_location locate_stores(const std::string& db, const std::string& statistics_db = "");
// For `statistics export --db`: the SQLite file holds the statistics themselves.
store_location locate_statistics(const std::string& db);

// Throw std::runtime_error (the reason) when the database cannot be opened or its
// schema is older than this program's; store_unavailable when PostgreSQL is not
// reachable.
std::unique_ptr<catalogue_store> open_catalogue_store(const store_location& location);
std::unique_ptr<statistics_store> open_statistics_store(const store_location& location, statistics_bounds bounds = {});

// Applies the missing schema steps to every database of `location`; answers the
// version they are at. Throws as above.
int migrate_stores(const store_location& location);

// For a PostgreSQL location: throws std::runtime_error unless its schema is at this
// program's version or newer (a newer one comes from a migration for a later program
// whose steps only add). Nothing for SQLite, which migrates on opening.
void require_current_schema(const store_location& location);

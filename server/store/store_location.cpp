#include "server/store/store_location.h"

#include <filesystem>
#include <stdexcept>

#include "server/store/postgres_link.h"
#include "server/store/schema_migrations.h"
#include "server/store/sqlite_db.h"

namespace {

// postgresql://user:secret@host/db -> postgresql://user@host/db
std::string without_password(const std::string& uri) {
    size_t start = uri.find("://") + 3;
    size_t at = uri.find('@', start);
    size_t colon = uri.find(':', start);
    if (at == std::string::npos || colon == std::string::npos || colon > at) return uri;
    return uri.substr(0, colon) + uri.substr(at);
}

}  // namespace

bool is_postgres_uri(const std::string& db) {
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::string store_location::catalogue_description() const {
    return is_postgres() ? without_password(postgres_uri) : catalogue_path;
}

std::string store_location::statistics_description() const {
    return is_postgres() ? without_password(postgres_uri) : statistics_path;
}

store_location locate_stores(const std::string& db, const std::string& statistics_db) {
    store_location location;
    if (is_postgres_uri(db)) {
        if (!statistics_db.empty())
            throw std::invalid_argument("--stats-db is for SQLite: with PostgreSQL the statistics share its database");
        location.postgres_uri = db;
        return location;
    }
    location.catalogue_path = db;
    location.statistics_path =
        statistics_db.empty() ? (std::filesystem::path(db).parent_path() / "statistics.db").string() : statistics_db;
    return location;
}

store_location locate_statistics(const std::string& db) {
    store_location location;
    if (is_postgres_uri(db))
        location.postgres_uri = db;
    else
        location.statistics_path = db;
    return location;
}

void require_current_schema(const store_location& location) {
    if (!location.is_postgres()) return;
    postgres_link link(location.postgres_uri, "schema");
    int version = postgres_schema_version(link);
    if (version < latest_schema_version())
        throw std::runtime_error("the database's schema is at version " + std::to_string(version) +
                                 ", this program needs " + std::to_string(latest_schema_version()) +
                                 ": run update-server db migrate --db URI first");
}

std::unique_ptr<catalogue_store> open_catalogue_store(const store_location& location) {
    if (!location.is_postgres()) return open_sqlite_catalogue_store(location.catalogue_path);
    require_current_schema(location);
    return open_postgres_catalogue_store(location.postgres_uri);
}

std::unique_ptr<statistics_store> open_statistics_store(const store_location& location, statistics_bounds bounds) {
    if (!location.is_postgres()) return open_sqlite_statistics_store(location.statistics_path, bounds);
    require_current_schema(location);
    return open_postgres_statistics_store(location.postgres_uri, bounds);
}

int migrate_stores(const store_location& location) {
    if (location.is_postgres()) {
        postgres_link link(location.postgres_uri, "schema");
        int version = migrate_postgres(link);
        if (version == latest_schema_version()) count_migrated_postgres_statistics(location.postgres_uri);
        return version;
    }
    int version = latest_schema_version();
    if (!location.catalogue_path.empty()) {
        sqlite_connection db(location.catalogue_path, "catalogue");
        version = std::min(version, migrate_sqlite(db, {schema_part::catalogue}));
    }
    if (!location.statistics_path.empty()) {
        // The statistics store sets its journal mode, then migrates.
        open_sqlite_statistics_store(location.statistics_path);
        sqlite_connection db(location.statistics_path, "statistics");
        version = std::min(version, migrate_sqlite(db, {schema_part::statistics}));
    }
    return version;
}

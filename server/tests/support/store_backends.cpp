/*
 * Prepares a store backend for each parameterised test: SQLite files in a fresh temporary folder,
 * or a new migrated database on the shared PostgreSQL cluster. PostgreSQL cases are skipped before
 * their body runs when no cluster is available.
 */
#include "store_backends.h"

#include "postgres_cluster.h"

std::vector<store_backend> all_store_backends() { return {store_backend::sqlite, store_backend::postgres}; }

std::string store_backend_name(const testing::TestParamInfo<store_backend>& info) {
    // This string becomes the instance's suffix in the test name.
    return info.param == store_backend::sqlite ? "SQLite" : "PostgreSQL";
}

test_stores::test_stores(store_backend backend) {
    if (backend == store_backend::postgres) {
        // PostgreSQL needs no folder, so `m_folder` stays null.
        m_location = locate_stores(postgres_cluster::shared()->new_migrated_database());
        return;
    }
    m_folder = std::make_unique<temporary_folder>();
    m_location = locate_stores(m_folder->file("catalogue.db"));
}

std::string test_stores::db_argument() const {
    // `--db` takes a URI for PostgreSQL and the catalogue file path for SQLite.
    return m_location.is_postgres() ? m_location.postgres_uri : m_location.catalogue_path;
}

void store_backend_test::SetUp() {
    if (GetParam() == store_backend::postgres && !postgres_cluster::shared())
        GTEST_SKIP() << postgres_cluster::missing_reason();
}

// The stores' tests run once per backend: SQLite files in a temporary folder, and a
// fresh database on the test program's PostgreSQL server (postgres_cluster.h).
//
//   class Foo : public store_backend_test {};
//   TEST_P(Foo, Bar) { auto store = fresh_stores().statistics(); ... }
//   INSTANTIATE_TEST_SUITE_P(Backends, Foo, testing::ValuesIn(all_store_backends()), store_backend_name);
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/store/store_location.h"
#include "server_process.h"

enum class store_backend { sqlite, postgres };

std::vector<store_backend> all_store_backends();
std::string store_backend_name(const testing::TestParamInfo<store_backend>& info);

// A place for both stores, empty and migrated; removed with the object (SQLite).
class test_stores {
public:
    explicit test_stores(store_backend backend);
    const store_location& location() const { return m_location; }
    // What the command line's --db names.
    std::string db_argument() const;
    std::unique_ptr<catalogue_store> catalogue() const { return open_catalogue_store(m_location); }
    std::unique_ptr<statistics_store> statistics(statistics_bounds bounds = {}) const {
        return open_statistics_store(m_location, bounds);
    }

private:
    std::unique_ptr<temporary_folder> m_folder;  // SQLite only
    store_location m_location;
};

// Skips the test when the backend is PostgreSQL and its programs are missing.
class store_backend_test : public testing::TestWithParam<store_backend> {
protected:
    void SetUp() override;
    test_stores fresh_stores() const { return test_stores(GetParam()); }
};

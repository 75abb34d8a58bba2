// Where the kept statistics records live: an interface with an SQLite (the embedded
// default) and a PostgreSQL implementation, opened by open_statistics_store()
// (store_location.h).
//
// A store object belongs to one thread at a time. The writer and each reader open
// their own object on the same database; readers see committed records only and do
// not wait for the writer. Every operation throws std::runtime_error when the
// database fails, store_unavailable (store_errors.h) when it cannot be reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/server_limits.h"

struct statistics_record {
    int64_t sequence = 0;  // given by the store: increasing in the order of adding, never reused
    int64_t day = 0;       // UTC day of receipt, in days since 1970-01-01
    std::string data;      // the kept record (statistics_filter.h)
};

// Retention: records of the last `retention_days` days (today included) and at most
// `max_records` records and `max_bytes` bytes of record data.
struct statistics_bounds {
    int64_t retention_days = server_limits::statistics_retention_days;
    size_t max_records = server_limits::max_statistics_records;
    size_t max_bytes = server_limits::max_statistics_bytes;
};

struct statistics_selection {
    int64_t after_sequence = 0;  // records with a greater sequence
    int64_t up_to_sequence = std::numeric_limits<int64_t>::max();
    std::optional<int64_t> day;  // only records of this day
    size_t limit = 10000;        // at most this many, the lowest sequences first
};

struct statistics_extent {
    size_t records = 0;
    size_t bytes = 0;            // record data
    int64_t first_sequence = 0;  // 0 when empty
    int64_t last_sequence = 0;   // 0 when empty
};

class statistics_store {
public:
    virtual ~statistics_store() = default;

    // Adds `records` (their sequence is ignored), then drops, oldest first, the records
    // beyond the bounds for `today`, all in one transaction: when it throws, nothing of
    // the batch is kept and nothing is dropped.
    virtual void append(const std::vector<statistics_record>& records, int64_t today) = 0;
    // As append(), and keeps `batch_id` in the same transaction: when the id is kept
    // already, adds nothing and answers false. So a batch retried after a commit whose
    // outcome was unknown is never added twice. (Ids are kept as long as records.)
    virtual bool append_once(const std::string& batch_id, const std::vector<statistics_record>& records,
                             int64_t today) {
        (void)batch_id;
        append(records, today);
        return true;
    }
    // Drops what is beyond the bounds for `today` without adding anything.
    virtual void prune(int64_t today) = 0;
    // The selected records in ascending sequence order.
    virtual std::vector<statistics_record> read(const statistics_selection& selection) const = 0;
    virtual statistics_extent extent() const = 0;
};

// Opens the SQLite store at `path`, creating the file when missing and migrating its
// schema.
std::unique_ptr<statistics_store> open_sqlite_statistics_store(const std::string& path, statistics_bounds bounds = {});
// The PostgreSQL database at `uri`, connected when first used (its schema is migrated
// by `db migrate` only).
std::unique_ptr<statistics_store> open_postgres_statistics_store(const std::string& uri, statistics_bounds bounds = {});

// Where the statistics are kept: an interface with an SQLite (the embedded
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
#include "server/statistics/statistics_tally.h"

struct statistics_record {
    int64_t sequence = 0;  // given by the store: increasing in the order of adding, never reused
    int64_t day = 0;       // UTC day of receipt, in days since 1970-01-01
    std::string data;      // the kept record (statistics_filter.h)
    // What it counts under, when already known (the recorder classifies in the request
    // thread); else the store reads `data`.
    std::optional<statistics_labels> labels;
};

// What is kept, and how long. Counts (the store of record, what the page shows) are
// kept `count_days` days whatever the volume; raw records are a uniform sample of each
// day, bounded per day, kept `sample_days` days (the day of receipt counts as the first).
struct statistics_bounds {
    int64_t sample_days = server_limits::statistics_sample_days;
    int64_t count_days = server_limits::statistics_count_days;
    size_t sample_records_per_day = server_limits::statistics_sample_records_per_day;
    size_t sample_bytes_per_day = server_limits::statistics_sample_bytes_per_day;
    size_t label_slots = server_limits::statistics_label_slots;
};

struct statistics_selection {
    int64_t after_sequence = 0;  // records with a greater sequence
    int64_t up_to_sequence = std::numeric_limits<int64_t>::max();
    std::optional<int64_t> day;  // only records of this day
    size_t limit = 10000;        // at most this many, the lowest sequences first
};

// The kept sample.
struct statistics_extent {
    size_t records = 0;
    size_t bytes = 0;            // record data
    int64_t first_sequence = 0;  // 0 when empty
    int64_t last_sequence = 0;   // 0 when empty
};

// One day as kept: its true count, and its sample.
struct statistics_day_extent {
    int64_t day = 0;
    uint64_t records = 0;  // every record of the day, counted
    uint64_t sampled = 0;  // of these, kept in the sample
    uint64_t sample_bytes = 0;
};

class statistics_store {
public:
    virtual ~statistics_store() = default;

    // Adds `records` to their days' counts and samples, in one transaction that first
    // drops what grew too old for `today` (once per day): when it throws, nothing of the
    // batch is kept. A record whose key falls beyond its day's sample bound (the day's
    // smallest random keys are kept) is counted only; one day never evicts another's.
    virtual void append(const std::vector<statistics_record>& records, int64_t today) = 0;
    // As append(), and keeps `batch_id` in the same transaction: when the id is kept
    // already, adds nothing and answers false. So a batch retried after a commit whose
    // outcome was unknown is never counted twice. (Ids are kept as long as samples.)
    virtual bool append_once(const std::string& batch_id, const std::vector<statistics_record>& records,
                             int64_t today) {
        (void)batch_id;
        append(records, today);
        return true;
    }
    // Drops what is beyond the retention for `today` without adding anything.
    virtual void prune(int64_t today) = 0;
    // The selected sample records in ascending sequence order.
    virtual std::vector<statistics_record> read(const statistics_selection& selection) const = 0;
    virtual statistics_extent extent() const = 0;
    // The days kept (counted), ascending.
    virtual std::vector<statistics_day_extent> days() const { return {}; }
    // The counts of the days from `first_day` on, added together (open sets: each
    // slot's count less its error), and the records per day.
    virtual statistics_tally counts(int64_t first_day, std::vector<statistics_day>& days) const {
        (void)first_day;
        (void)days;
        return {};
    }
};

// Opens the SQLite store at `path`, creating the file when missing and migrating its
// schema.
std::unique_ptr<statistics_store> open_sqlite_statistics_store(const std::string& path, statistics_bounds bounds = {});
// The PostgreSQL database at `uri`, connected when first used (its schema is migrated
// by `db migrate` only).
std::unique_ptr<statistics_store> open_postgres_statistics_store(const std::string& uri, statistics_bounds bounds = {});
// Counts the records a PostgreSQL database kept before it had counts (schema step 4);
// `db migrate` runs it after the steps. Throws as the store does.
void count_migrated_postgres_statistics(const std::string& uri);

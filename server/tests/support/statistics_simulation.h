// Days of statistics at internet scale in a PostgreSQL store, written as a node
// writes them but without generating every record: each day, the store takes a
// day's worth of sample records through its interface (batches of the recorder's
// size, counted and sampled as a node does), and the rest of the day's records
// arrive as one pre-counted batch (the generator's exact multinomial counts) through
// the same day writer the store uses. Then the page is rebuilt as the publisher does
// and its numbers are compared with the generator's.
//
// The days are the `days` days up to today (the page's window). Throws
// std::runtime_error when the database fails.
#pragma once

#include <cstdint>
#include <string>

#include "server/statistics/statistics_store.h"
#include "statistics_page_check.h"

struct simulation_settings {
    int days = 90;
    uint64_t records_per_day = 1000000;
    size_t tail_labels = 200;  // of each open set; within the label slots, so counts stay exact
    uint64_t seed = 1;
    statistics_bounds bounds;
    int rebuilds = 3;  // the page rebuild is timed this many times; the fastest counts
};

struct simulation_result {
    uint64_t records = 0;  // counted, over all days
    uint64_t sampled = 0;  // kept in the samples
    uint64_t sample_bytes = 0;
    size_t largest_day_sample = 0;    // records in the largest day's sample
    uint64_t database_bytes = 0;      // pg_database_size after the last day
    uint64_t sample_table_bytes = 0;  // the sample's table with its indexes and TOAST
    uint64_t count_table_bytes = 0;   // the counts' tables (days, buckets, reported, label slots, batch ids)
    double write_seconds = 0;
    double rebuild_seconds = 0;  // the fastest page rebuild
    page_comparison comparison;  // the page against the generator
};

// `uri`: an empty database migrated to the program's schema.
simulation_result simulate_statistics_days(const std::string& uri, const simulation_settings& settings);

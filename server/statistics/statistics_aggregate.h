// The statistics summary kept up to date from a store without reading it all again:
// a tally per day, to which each catch-up adds the records that arrived since the
// last one. Days whose records the store dropped (retention, bounds) are dropped or,
// when only some of their records went, counted again from what is left. One thread
// at a time; the store may be written by another thread meanwhile.
#pragma once

#include <cstdint>
#include <map>

#include "server/statistics/statistics_store.h"
#include "server/statistics/statistics_tally.h"

class statistics_aggregate {
public:
    explicit statistics_aggregate(size_t labels_per_open_set = server_limits::statistics_labels_per_day);

    // Brings the tallies up to what `store` holds. Throws std::runtime_error when the
    // store fails; the tallies are then emptied, and the next call counts everything.
    void catch_up(const statistics_store& store);

    // Every day's tally added together, and the records per day.
    statistics_summary summary(size_t shown_labels = server_limits::statistics_labels_shown) const;

private:
    struct day_tally {
        statistics_tally tally;
        int64_t first_sequence = 0;
        int64_t last_sequence = 0;
    };

    // One pass; answers false when the counts turn out not to match the store's.
    bool catch_up_once(const statistics_store& store);
    // Adds the selected records to their days.
    void read_into_days(const statistics_store& store, statistics_selection selection);
    uint64_t records() const;

    const size_t m_labels_per_open_set;
    std::map<int64_t, day_tally> m_days;
    int64_t m_last_sequence = 0;  // every record up to this one has been counted
};

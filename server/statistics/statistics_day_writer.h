// How a batch of records is added to the store, written once for both databases:
// the batch is counted in memory per day first, so that a transaction runs a few
// statements per day whatever the batch's size; then, per day in ascending order,
// under the lock of that day's totals row (which serializes the writers of every
// node on that day), the counts are added, the label slots updated and the day's
// sample given the records whose random key is below its limit.
//
// A backend supplies the primitive operations (statistics_day_access), each run in
// the caller's transaction. Portable; one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "server/statistics/heavy_hitters.h"
#include "server/statistics/statistics_store.h"
#include "server/statistics/statistics_tally.h"

// The records of one day in a batch.
struct statistics_day_batch {
    int64_t day = 0;
    statistics_tally tally;
    struct sampled_record {
        int64_t key;  // uniform in [0, INT64_MAX): the day keeps the smallest
        const std::string* data;
    };
    std::vector<sampled_record> records;  // empty when only counted (migration)
};

// The sample of a day: its size, and the key below which records are kept. Records
// at or above the limit were dropped, or would have been: the sample stays the
// records with the day's smallest keys, a uniform sample.
struct day_sample {
    uint64_t sampled = 0;
    uint64_t bytes = 0;
    int64_t limit = INT64_MAX;
};

struct counted_label {
    std::string distribution, label;
    uint64_t count = 0;
};

class statistics_day_access {
public:
    virtual ~statistics_day_access() = default;
    // Locks the day's totals row (made when missing) until the transaction ends, and
    // answers its sample.
    virtual day_sample lock_day(int64_t day) = 0;
    // Adds `records` to the day's count and sets its sample.
    virtual void save_day(int64_t day, uint64_t records, const day_sample& sample) = 0;
    // Adds to the fixed buckets' counts ("label") and to the reported counts (label unused).
    virtual void add_counts(int64_t day, const std::vector<counted_label>& buckets,
                            const std::vector<counted_label>& reported) = 0;
    // The day's label slots, by distribution.
    virtual std::map<std::string, std::vector<label_slot>> load_slots(int64_t day) = 0;
    virtual void write_slots(int64_t day, const std::string& distribution, const std::vector<label_slot>& changed,
                             const std::vector<std::string>& removed) = 0;
    virtual void insert_sample(int64_t day, const std::vector<statistics_day_batch::sampled_record>& records) = 0;
    // Calls `take` with (key, bytes) of the day's sample from the greatest key down,
    // until it answers false or the sample ends.
    virtual void visit_largest(int64_t day, const std::function<bool(int64_t key, uint64_t bytes)>& take) = 0;
    // Deletes the day's sample records whose key is at least `key`.
    virtual void drop_sample_from(int64_t day, int64_t key) = 0;
};

// Counts `records` per day, ascending; each gets a key from `random`. Records older
// than `first_counted_day` are left out.
std::vector<statistics_day_batch> statistics_batch_by_day(const std::vector<statistics_record>& records,
                                                          int64_t first_counted_day, std::mt19937_64& random);

// Adds one day of a batch. Records of a day before `first_sampled_day` are counted only.
void write_statistics_day(statistics_day_access& access, const statistics_day_batch& day,
                          const statistics_bounds& bounds, int64_t first_sampled_day);

// Records kept before the counts existed, in the samples already with their keys:
// adds them to their days' counts and sample sizes, dropping nothing (a day's records
// may span several calls).
void count_kept_records(statistics_day_access& access, const std::vector<statistics_record>& records,
                        const statistics_bounds& bounds);
// Then: drops from `day`'s sample what is beyond its bounds.
void apply_sample_bounds(statistics_day_access& access, int64_t day, const statistics_bounds& bounds);

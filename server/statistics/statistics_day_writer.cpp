/*
 * Turns records into per-day batches and writes them through statistics_day_access.
 * statistics_batch_by_day gives each record a random key and a day tally. write_statistics_day
 * locks the day, adds fixed-bucket and reported counts, and merges each open label set into its
 * stored heavy-hitter slots. It then keeps as a sample only the records whose keys fall below the
 * day's limit, before saving. Each entry point calls lock_day first and save_day last.
 */
#include "server/statistics/statistics_day_writer.h"

#include <algorithm>

#include "server/statistics/statistics_buckets.h"

std::vector<statistics_day_batch> statistics_batch_by_day(const std::vector<statistics_record>& records,
                                                          int64_t first_counted_day, std::mt19937_64& random) {
    std::map<int64_t, statistics_day_batch> days;
    // Keys stay below INT64_MAX, so a limit of INT64_MAX admits every record.
    std::uniform_int_distribution<int64_t> keys(0, INT64_MAX - 1);
    for (const statistics_record& r : records) {
        if (r.day < first_counted_day) continue;
        statistics_day_batch& d = days[r.day];
        d.day = r.day;
        // Labels already worked out for a record are added as they are, and the data is read only
        // when none are given.
        if (r.labels)
            d.tally.add_labels(*r.labels);
        else
            d.tally.add_record(r.data);
        // The batch keeps a pointer to each record's data, so `records` must outlive the batches.
        d.records.push_back({keys(random), &r.data});
    }
    std::vector<statistics_day_batch> result;
    for (auto& entry : days) result.push_back(std::move(entry.second));
    return result;
}

namespace {

void add_counts(statistics_day_access& access, const statistics_day_batch& day, size_t label_slots) {
    const std::vector<distribution_rule>& rules = distribution_rules();
    std::vector<counted_label> buckets, reported;
    std::vector<size_t> open;
    for (size_t i = 0; i < rules.size(); ++i) {
        const statistics_tally::rule_counts& c = day.tally.rules()[i];
        // A rule no record reported is left out of the reported counts and of the slots.
        if (c.reported == 0) continue;
        reported.push_back({rules[i].key, "", c.reported});
        if (rules[i].labels.empty()) {
            open.push_back(i);
            continue;
        }
        for (const auto& [label, count] : c.labels) buckets.push_back({rules[i].key, label, count});
    }
    access.add_counts(day.day, buckets, reported);
    if (open.empty()) return;
    std::map<std::string, std::vector<label_slot>> stored = access.load_slots(day.day);
    for (size_t i : open) {
        heavy_hitters slots(label_slots);
        for (const label_slot& s : stored[rules[i].key]) slots.load(s);
        std::map<std::string, uint64_t> labels = day.tally.rules()[i].labels;
        // "other" needs no slot: the page counts it as reported less the labels shown.
        labels.erase(other_label);
        slots.add_all(labels);
        std::vector<label_slot> changed = slots.changed();
        std::vector<std::string> removed = slots.removed();
        // Slots are written only when something differs from what was loaded.
        if (!changed.empty() || !removed.empty()) access.write_slots(day.day, rules[i].key, changed, removed);
    }
}

void add_to_sample(statistics_day_access& access, const statistics_day_batch& day, const statistics_bounds& bounds,
                   day_sample& sample) {
    std::vector<statistics_day_batch::sampled_record> taken;
    for (const statistics_day_batch::sampled_record& r : day.records) {
        // Only keys below the limit enter, so the sample stays the records with the smallest keys.
        if (r.key >= sample.limit) continue;
        taken.push_back(r);
        sample.sampled += 1;
        sample.bytes += r.data->size();
    }
    if (!taken.empty()) access.insert_sample(day.day, taken);
    auto over = [&] {
        return sample.sampled > bounds.sample_records_per_day || sample.bytes > bounds.sample_bytes_per_day;
    };
    if (!over()) return;
    // Drop the greatest keys until within both bounds; the limit falls to the last one
    // dropped, so that later records with greater keys are not taken either.
    int64_t drop_from = sample.limit;
    // Visits the stored rows from the greatest key down while over() holds. With a bound of 100
    // records and 103 sampled, three rows go, and the limit becomes the third key visited.
    access.visit_largest(day.day, [&](int64_t key, uint64_t bytes) {
        drop_from = key;
        sample.sampled -= 1;
        // min stops the unsigned total from wrapping when a row reports more bytes than the total
        // holds.
        sample.bytes -= std::min(sample.bytes, bytes);
        return over();
    });
    if (over()) sample = {0, 0, drop_from};  // the rows did not add up: none is left
    access.drop_sample_from(day.day, drop_from);
    sample.limit = drop_from;
}

}  // namespace

void write_statistics_day(statistics_day_access& access, const statistics_day_batch& day,
                          const statistics_bounds& bounds, int64_t first_sampled_day) {
    day_sample sample = access.lock_day(day.day);
    add_counts(access, day, bounds.label_slots);
    if (day.day >= first_sampled_day) add_to_sample(access, day, bounds, sample);
    access.save_day(day.day, day.tally.records(), sample);
}

void count_kept_records(statistics_day_access& access, const std::vector<statistics_record>& records,
                        const statistics_bounds& bounds) {
    // The keys drawn here are never compared, so a fixed seed is enough.
    std::mt19937_64 unused(0);
    // INT64_MIN keeps records of every day.
    for (statistics_day_batch& day : statistics_batch_by_day(records, INT64_MIN, unused)) {
        day_sample sample = access.lock_day(day.day);
        add_counts(access, day, bounds.label_slots);
        // Every record adds to the sample totals, but nothing is inserted and no bound is applied.
        for (const statistics_day_batch::sampled_record& r : day.records) {
            sample.sampled += 1;
            sample.bytes += r.data->size();
        }
        access.save_day(day.day, day.tally.records(), sample);
    }
}

void apply_sample_bounds(statistics_day_access& access, int64_t day, const statistics_bounds& bounds) {
    statistics_day_batch nothing;
    nothing.day = day;
    day_sample sample = access.lock_day(day);
    // An empty batch adds no counts and no sample rows, so this only trims the stored sample to
    // the bounds and lowers the limit.
    add_to_sample(access, nothing, bounds, sample);
    access.save_day(day, 0, sample);
}

/*
 * Loads many days of statistics into PostgreSQL without generating every record. For each day up
 * to today, a capped number of generated records goes through the store's append interface in
 * recorder-sized batches. The rest of the day is written as one exact tally through
 * `write_statistics_day`, in a transaction of its own. Afterwards the code totals the stored day
 * extents, reads table sizes from PostgreSQL, keeps the fastest of several timed rebuilds, and
 * compares the rebuilt page with the generator's exact counts.
 */
#include "statistics_simulation.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "server/statistics/statistics_buckets.h"
#include "server/statistics/statistics_day_writer.h"
#include "server/statistics/statistics_filter.h"
#include "server/statistics/statistics_publisher.h"
#include "server/statistics/utc_day.h"
#include "server/store/postgres_day_access.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// The generator's draw for a day as the store's tally of it.
statistics_tally tally_of(const generated_day& day) {
    // Each distribution key must name one of the page's rules. An index at or past the rule count
    // means it names none, which is a fault of the generator and so a logic_error.
    statistics_tally tally;
    tally.add_records(day.records);
    for (const auto& [key, counts] : day.distributions) {
        size_t rule = distribution_rule_index(key);
        if (rule >= distribution_rules().size()) throw std::logic_error("the page has no distribution " + key);
        tally.add_reported(rule, counts.reported);
        for (const auto& [label, count] : counts.labels) tally.add_label(rule, label, count);
    }
    return tally;
}

// A day's sample records through the store, in the recorder's batches.
void write_sample(statistics_store& store, statistics_generator& generator, int64_t day, uint64_t records,
                  int64_t today) {
    std::vector<statistics_record> batch;
    for (uint64_t i = 0; i < records; ++i) {
        // Every generated object is expected to pass `keep_statistics`. A refusal stops the run
        // with the refusal text.
        kept_statistics kept = keep_statistics(*generator.next(day));
        if (!kept.record) throw std::logic_error("a generated object was refused: " + kept.refusal);
        // Classified as the recorder does on the request thread.
        statistics_labels labels = classify_record(*kept.value);
        batch.push_back({0, day, std::move(*kept.record), std::move(labels)});
        // A batch is flushed when it is full or at the last record. With a batch size of 100 and
        // 250 records, three batches of 100, 100 and 50 are written. The id names the day and the
        // index of the batch's last record, so no two batches share an id.
        if (batch.size() == server_limits::statistics_batch_records || i + 1 == records) {
            store.append_once("simulated-" + std::to_string(day) + "-" + std::to_string(i), batch, today);
            batch.clear();
        }
    }
}

}  // namespace

simulation_result simulate_statistics_days(const std::string& uri, const simulation_settings& settings) {
    simulation_result result;
    statistics_generator generator(settings.seed, settings.tail_labels);
    std::unique_ptr<statistics_store> store = open_postgres_statistics_store(uri, settings.bounds);
    pqxx::connection connection(uri);
    const int64_t today = utc_day_now();
    // This is the oldest day inside the sample window. For example, with today = 20000 and
    // sample_days = 7, it is 19994.
    const int64_t first_sampled = today - settings.bounds.sample_days + 1;

    clock_type::time_point start = clock_type::now();
    // The loop covers the `days` days ending today. With days = 90, it runs from today - 89 to
    // today.
    for (int64_t day = today - settings.days + 1; day <= today; ++day) {
        // A sample's worth of records as the node gets them (the store keeps the day's
        // uniform sample within its bounds), the rest of the day pre-counted.
        uint64_t sampled = std::min<uint64_t>(settings.records_per_day, settings.bounds.sample_records_per_day);
        write_sample(*store, generator, day, sampled, today);
        statistics_day_batch counted;
        counted.day = day;
        counted.tally = tally_of(generator.count_day(day, settings.records_per_day - sampled));
        // Each day's counted batch is committed in its own transaction, separate from the store's
        // connection.
        pqxx::work t(connection);
        postgres_day_access access(t);  // the store's own statements
        write_statistics_day(access, counted, settings.bounds, first_sampled);
        t.commit();
    }
    result.write_seconds = seconds_since(start);

    // The totals come from what the store reports it holds, not from the settings.
    for (const statistics_day_extent& d : store->days()) {
        result.records += d.records;
        result.sampled += d.sampled;
        result.sample_bytes += d.sample_bytes;
        result.largest_day_sample = std::max<size_t>(result.largest_day_sample, d.sampled);
    }
    {
        pqxx::nontransaction t(connection);
        // `exec1` requires exactly one row; each size query returns one.
        result.database_bytes = t.exec1("SELECT pg_database_size(current_database())")[0].as<uint64_t>();
        result.sample_table_bytes = t.exec1("SELECT pg_total_relation_size('statistics')")[0].as<uint64_t>();
        result.count_table_bytes =
            t.exec1(
                 "SELECT sum(pg_total_relation_size(c)) FROM unnest(ARRAY['statistics_day', 'statistics_count',"
                 " 'statistics_reported', 'statistics_label', 'statistics_batch']) AS c")[0]
                .as<uint64_t>();
    }

    statistics_publisher publisher(open_postgres_statistics_store(uri, settings.bounds), nullptr);
    // The time starts high so the first rebuild replaces it. If `rebuilds` is 0, it stays at 1e9.
    result.rebuild_seconds = 1e9;
    for (int i = 0; i < settings.rebuilds; ++i) {
        start = clock_type::now();
        publisher.rebuild();
        result.rebuild_seconds = std::min(result.rebuild_seconds, seconds_since(start));
    }
    // The per-day slots are the bounds' `label_slots`, the same value the store was opened with,
    // so the expected page follows the store's own limit.
    result.comparison = compare_statistics_page(publisher.pages()->json, generator,
                                                {settings.bounds.label_slots, server_limits::statistics_labels_shown});
    return result;
}

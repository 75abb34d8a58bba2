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

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

uint64_t count_of(const pqxx::field& f) { return static_cast<uint64_t>(std::max<int64_t>(0, f.as<int64_t>())); }

// The day writer's operations on the PostgreSQL schema, for the pre-counted part of
// a day. The same statements as the store's own (postgres_statistics_store.cpp), which
// does not offer them outside; a pre-counted day only locks, adds counts and updates
// label slots (its sample arrived through the store).
class precounted_day_access : public statistics_day_access {
public:
    explicit precounted_day_access(pqxx::work& t) : m_t(t) {}

    day_sample lock_day(int64_t day) override {
        m_t.exec_params("INSERT INTO statistics_day VALUES ($1, 0, 0, 0, 9223372036854775807) ON CONFLICT DO NOTHING",
                        day);
        pqxx::row row = m_t.exec_params1(
            "SELECT sampled, sample_bytes, sample_limit FROM statistics_day WHERE day = $1 FOR UPDATE", day);
        return {count_of(row[0]), count_of(row[1]), row[2].as<int64_t>()};
    }

    void save_day(int64_t day, uint64_t records, const day_sample& sample) override {
        m_t.exec_params(
            "UPDATE statistics_day SET records = records + $2, sampled = $3, sample_bytes = $4, sample_limit = $5"
            " WHERE day = $1",
            day, static_cast<int64_t>(records), static_cast<int64_t>(sample.sampled),
            static_cast<int64_t>(sample.bytes), sample.limit);
    }

    void add_counts(int64_t day, const std::vector<counted_label>& buckets,
                    const std::vector<counted_label>& reported) override {
        for (const counted_label& c : buckets)
            m_t.exec_params(
                "INSERT INTO statistics_count VALUES ($1, $2, $3, $4) ON CONFLICT (day, distribution, label)"
                " DO UPDATE SET n = statistics_count.n + excluded.n",
                day, c.distribution, c.label, static_cast<int64_t>(c.count));
        for (const counted_label& c : reported)
            m_t.exec_params(
                "INSERT INTO statistics_reported VALUES ($1, $2, $3) ON CONFLICT (day, distribution)"
                " DO UPDATE SET n = statistics_reported.n + excluded.n",
                day, c.distribution, static_cast<int64_t>(c.count));
    }

    std::map<std::string, std::vector<label_slot>> load_slots(int64_t day) override {
        std::map<std::string, std::vector<label_slot>> slots;
        for (const pqxx::row& row :
             m_t.exec_params("SELECT distribution, label, n, error FROM statistics_label WHERE day = $1", day))
            slots[row[0].as<std::string>()].push_back({row[1].as<std::string>(), count_of(row[2]), count_of(row[3])});
        return slots;
    }

    void write_slots(int64_t day, const std::string& distribution, const std::vector<label_slot>& changed,
                     const std::vector<std::string>& removed) override {
        for (const std::string& label : removed)
            m_t.exec_params("DELETE FROM statistics_label WHERE day = $1 AND distribution = $2 AND label = $3", day,
                            distribution, label);
        for (const label_slot& s : changed)
            m_t.exec_params(
                "INSERT INTO statistics_label VALUES ($1, $2, $3, $4, $5) ON CONFLICT (day, distribution, label)"
                " DO UPDATE SET n = excluded.n, error = excluded.error",
                day, distribution, s.label, static_cast<int64_t>(s.count), static_cast<int64_t>(s.error));
    }

    // A pre-counted batch brings no records, and the day's sample is within its
    // bounds already: the sample operations are never called.
    void insert_sample(int64_t, const std::vector<statistics_day_batch::sampled_record>&) override { unexpected(); }
    void visit_largest(int64_t, const std::function<bool(int64_t, uint64_t)>&) override { unexpected(); }
    void drop_sample_from(int64_t, int64_t) override { unexpected(); }

private:
    [[noreturn]] static void unexpected() { throw std::logic_error("a pre-counted day touched its sample"); }
    pqxx::work& m_t;
};

// The generator's draw for a day as the store's tally of it.
statistics_tally tally_of(const generated_day& day) {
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
        kept_statistics kept = keep_statistics(*generator.next(day));
        if (!kept.record) throw std::logic_error("a generated object was refused: " + kept.refusal);
        // Classified as the recorder does on the request thread.
        statistics_labels labels = classify_record(*kept.value);
        batch.push_back({0, day, std::move(*kept.record), std::move(labels)});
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
    const int64_t first_sampled = today - settings.bounds.sample_days + 1;

    clock_type::time_point start = clock_type::now();
    for (int64_t day = today - settings.days + 1; day <= today; ++day) {
        // A sample's worth of records as the node gets them (the store keeps the day's
        // uniform sample within its bounds), the rest of the day pre-counted.
        uint64_t sampled = std::min<uint64_t>(settings.records_per_day, settings.bounds.sample_records_per_day);
        write_sample(*store, generator, day, sampled, today);
        statistics_day_batch counted;
        counted.day = day;
        counted.tally = tally_of(generator.count_day(day, settings.records_per_day - sampled));
        pqxx::work t(connection);
        precounted_day_access access(t);
        write_statistics_day(access, counted, settings.bounds, first_sampled);
        t.commit();
    }
    result.write_seconds = seconds_since(start);

    for (const statistics_day_extent& d : store->days()) {
        result.records += d.records;
        result.sampled += d.sampled;
        result.sample_bytes += d.sample_bytes;
        result.largest_day_sample = std::max<size_t>(result.largest_day_sample, d.sampled);
    }
    {
        pqxx::nontransaction t(connection);
        result.database_bytes = t.exec1("SELECT pg_database_size(current_database())")[0].as<uint64_t>();
        result.sample_table_bytes = t.exec1("SELECT pg_total_relation_size('statistics')")[0].as<uint64_t>();
        result.count_table_bytes =
            t.exec1(
                 "SELECT sum(pg_total_relation_size(c)) FROM unnest(ARRAY['statistics_day', 'statistics_count',"
                 " 'statistics_reported', 'statistics_label', 'statistics_batch']) AS c")[0]
                .as<uint64_t>();
    }

    statistics_publisher publisher(open_postgres_statistics_store(uri, settings.bounds), nullptr);
    result.rebuild_seconds = 1e9;
    for (int i = 0; i < settings.rebuilds; ++i) {
        start = clock_type::now();
        publisher.rebuild();
        result.rebuild_seconds = std::min(result.rebuild_seconds, seconds_since(start));
    }
    result.comparison = compare_statistics_page(publisher.pages()->json, generator,
                                                {settings.bounds.label_slots, server_limits::statistics_labels_shown});
    return result;
}

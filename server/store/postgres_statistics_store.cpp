// The statistics store in PostgreSQL, shared by every node: per-day counts (the
// store of record) and each day's sample of records, written by
// statistics_day_writer.h in one transaction per batch. A writer locks the row of
// each day it adds to (ascending, so writers never deadlock), which serializes the
// nodes' read-modify-write of that day's label slots and sample; counts are added
// with upserts that add, so they stay exact across nodes.
#include <pqxx/pqxx>

#include <algorithm>
#include <random>

#include "server/statistics/statistics_buckets.h"
#include "server/statistics/statistics_day_writer.h"
#include "server/statistics/statistics_store.h"
#include "server/store/postgres_day_access.h"
#include "server/store/postgres_link.h"

namespace {

// Taken with pg_advisory_xact_lock in drop_old_days, so it is held until that transaction commits
// or rolls back.
constexpr long long pruning_lock = 0x7570646174657332;  // "updates2"

class postgres_statistics_store : public statistics_store {
public:
    // The generator is seeded once here and then drives statistics_batch_by_day for every batch
    // this store writes.
    postgres_statistics_store(const std::string& uri, statistics_bounds bounds)
        : m_link(uri, "statistics"), m_bounds(bounds), m_random(std::random_device{}()) {}

    void append(const std::vector<statistics_record>& records, int64_t today) override {
        m_link.run([&](pqxx::connection& c) {
            pqxx::work t(c);
            add(t, records, today);
            t.commit();
        });
        // Set only after run returns, that is, after the commit. When run throws, the next append
        // prunes again.
        m_pruned_day = today;
    }

    bool append_once(const std::string& batch_id, const std::vector<statistics_record>& records,
                     int64_t today) override {
        bool added = false;
        m_link.run([&](pqxx::connection& c) {
            pqxx::work t(c);
            // The batch id and the batch's counts commit together. A batch sent again with the
            // same id, for example after a commit whose outcome was unknown, is therefore added at
            // most once. Ids last only as long as drop_old_days spares their day.
            pqxx::result kept = t.exec_params(
                "INSERT INTO statistics_batch (id, day) VALUES ($1, $2) ON CONFLICT DO NOTHING", batch_id, today);
            // Returning without a commit lets the work's destructor roll back, and added stays
            // false.
            if (kept.affected_rows() == 0) return;  // written before; the transaction rolls back
            add(t, records, today);
            t.commit();
            added = true;
        });
        if (added) m_pruned_day = today;
        return added;
    }

    void prune(int64_t today) override {
        m_link.run([&](pqxx::connection& c) {
            pqxx::work t(c);
            drop_old_days(t, today);
            t.commit();
        });
        // Marks today as pruned, so the first append of today skips drop_old_days.
        m_pruned_day = today;
    }

    std::vector<statistics_record> read(const statistics_selection& selection) const override {
        std::vector<statistics_record> records;
        m_link.run([&](pqxx::connection& c) {
            pqxx::read_transaction t(c);
            // The day is sent as text, or as a null pointer when no day is selected. The
            // $3::bigint cast lets one statement serve both a single day and all days.
            std::string day = selection.day ? std::to_string(*selection.day) : std::string();
            pqxx::result rows = t.exec_params(
                "SELECT sequence, day, data FROM statistics WHERE sequence > $1 AND sequence <= $2"
                " AND ($3::bigint IS NULL OR day = $3::bigint) ORDER BY sequence LIMIT $4",
                selection.after_sequence, selection.up_to_sequence, selection.day ? day.c_str() : nullptr,
                static_cast<int64_t>(std::min<size_t>(selection.limit, INT64_MAX)));
            records.reserve(rows.size());
            for (const pqxx::row& row : rows)
                records.push_back({row[0].as<int64_t>(), row[1].as<int64_t>(), row[2].as<std::string>()});
        });
        return records;
    }

    statistics_extent extent() const override {
        statistics_extent extent;
        m_link.run([&](pqxx::connection& c) {
            pqxx::read_transaction t(c);
            pqxx::row row = t.exec1(
                "SELECT (SELECT coalesce(sum(sampled), 0) FROM statistics_day),"
                " (SELECT coalesce(sum(sample_bytes), 0) FROM statistics_day),"
                " (SELECT coalesce(min(sequence), 0) FROM statistics),"
                " (SELECT coalesce(max(sequence), 0) FROM statistics)");
            // Sample sizes come from the statistics_day totals and the sequence range from the
            // sampled records. coalesce answers 0 for an empty store.
            extent = {row[0].as<size_t>(), row[1].as<size_t>(), row[2].as<int64_t>(), row[3].as<int64_t>()};
        });
        return extent;
    }

    std::vector<statistics_day_extent> days() const override {
        std::vector<statistics_day_extent> days;
        m_link.run([&](pqxx::connection& c) {
            pqxx::read_transaction t(c);
            days = days_in(t);
        });
        return days;
    }

    statistics_tally counts(int64_t first_day, std::vector<statistics_day>& days) const override {
        statistics_tally tally;
        m_link.run([&](pqxx::connection& c) {
            // One snapshot, so that the days and the counts agree.
            pqxx::transaction<pqxx::isolation_level::repeatable_read, pqxx::readwrite_policy::read_only> t(c);
            tally = statistics_tally();
            // days is the caller's vector. It is cleared so that it holds only this read's days,
            // namely those from first_day with records, ascending. The tally's record total is
            // their sum.
            days.clear();
            for (const pqxx::row& row :
                 t.exec_params("SELECT day, records FROM statistics_day WHERE day >= $1 AND records > 0 ORDER BY day",
                               first_day)) {
                days.push_back({row[0].as<int64_t>(), postgres_count(row[1])});
                tally.add_records(days.back().records);
            }
            const size_t rules = distribution_rules().size();
            // The first query reads the counts that add_counts stores in statistics_count. The
            // second adds each slot's n less its error. Both feed the same label map, so a label
            // found in both is summed.
            for (const char* sql : {"SELECT distribution, label, sum(n) FROM statistics_count WHERE day >= $1"
                                    " GROUP BY distribution, label",
                                    "SELECT distribution, label, sum(n - error) FROM statistics_label WHERE day >= $1"
                                    " GROUP BY distribution, label"}) {
                for (const pqxx::row& row : t.exec_params(sql, first_day)) {
                    size_t rule = distribution_rule_index(row[0].as<std::string>());
                    // A distribution that names no current rule gets the rules' count as its index
                    // and is skipped.
                    if (rule < rules) tally.add_label(rule, row[1].as<std::string>(), postgres_count(row[2]));
                }
            }
            for (const pqxx::row& row : t.exec_params(
                     "SELECT distribution, sum(n) FROM statistics_reported WHERE day >= $1 GROUP BY distribution",
                     first_day)) {
                size_t rule = distribution_rule_index(row[0].as<std::string>());
                if (rule < rules) tally.add_reported(rule, postgres_count(row[1]));
            }
        });
        return tally;
    }

    // Records kept before the counts existed (schema step 4), counted in chunks; `db
    // migrate` runs this after the schema steps. Several at once take distinct chunks.
    void count_migrated_records() {
        // Each chunk is one transaction: taking its rows out of statistics_uncounted and counting
        // them commit together. A chunk that fails is rolled back into the uncounted set.
        constexpr int64_t chunk_records = 5000;
        for (bool last = false; !last;) {
            m_link.run([&](pqxx::connection& c) {
                pqxx::work t(c);
                // SKIP LOCKED lets concurrent migrations take distinct chunks instead of waiting
                // on rows another one holds.
                pqxx::result rows = t.exec_params(
                    "WITH taken AS (DELETE FROM statistics_uncounted WHERE sequence IN (SELECT sequence FROM"
                    " statistics_uncounted ORDER BY sequence LIMIT $1 FOR UPDATE SKIP LOCKED) RETURNING sequence)"
                    " SELECT s.sequence, s.day, s.data FROM statistics s JOIN taken USING (sequence)"
                    " ORDER BY s.sequence",
                    chunk_records);
                std::vector<statistics_record> records;
                for (const pqxx::row& row : rows)
                    records.push_back({row[0].as<int64_t>(), row[1].as<int64_t>(), row[2].as<std::string>()});
                postgres_day_access access(t);
                count_kept_records(access, records, m_bounds);
                // The loop ends only when this chunk took nothing and no uncounted row is left.
                // Rows taken by another migrator's open transaction are still seen by count(*), so
                // this loop keeps asking until that transaction commits.
                last = records.empty() && t.exec1("SELECT count(*) FROM statistics_uncounted")[0].as<int64_t>() == 0;
                if (last) {
                    // Every record is counted: now the days' samples may shrink to their bounds.
                    for (const statistics_day_extent& d : days_in(t)) apply_sample_bounds(access, d.day, m_bounds);
                }
                t.commit();
            });
        }
    }

private:
    // Every day row in ascending order, with its record count and sample size.
    static std::vector<statistics_day_extent> days_in(pqxx::transaction_base& t) {
        std::vector<statistics_day_extent> days;
        for (const pqxx::row& row :
             t.exec("SELECT day, records, sampled, sample_bytes FROM statistics_day ORDER BY day"))
            days.push_back(
                {row[0].as<int64_t>(), postgres_count(row[1]), postgres_count(row[2]), postgres_count(row[3])});
        return days;
    }

    void add(pqxx::work& t, const std::vector<statistics_record>& records, int64_t today) {
        // Runs drop_old_days inside the batch's transaction whenever this store has not committed
        // a pruning for today.
        if (today != m_pruned_day) drop_old_days(t, today);
        postgres_day_access access(t);
        // With today 100 and sample_days 7, first_sampled is 94, one past day 93, the last day
        // drop_old_days clears.
        int64_t first_sampled = today - m_bounds.sample_days + 1;
        // The second argument, today - count_days + 1, is the first day still counted.
        for (const statistics_day_batch& day :
             statistics_batch_by_day(records, today - m_bounds.count_days + 1, m_random))
            write_statistics_day(access, day, m_bounds, first_sampled);
    }

    // Samples and batch ids beyond their days, counts beyond theirs (a day's true count
    // outlives its sample).
    void drop_old_days(pqxx::work& t, int64_t today) {
        // Nodes pruning at the same time (the first batch of a day) take turns: their
        // updates of the same old rows could otherwise deadlock.
        t.exec("SELECT pg_advisory_xact_lock(" + std::to_string(pruning_lock) + ")");
        int64_t sampled_out = today - m_bounds.sample_days;
        int64_t counted_out = today - m_bounds.count_days;
        t.exec_params("DELETE FROM statistics WHERE day <= $1", sampled_out);
        t.exec_params("DELETE FROM statistics_batch WHERE day <= $1", sampled_out);
        // Days that lose their sample keep their row and record count until counted_out. The
        // sampled > 0 test leaves rows that are already cleared unwritten.
        t.exec_params("UPDATE statistics_day SET sampled = 0, sample_bytes = 0 WHERE day <= $1 AND sampled > 0",
                      sampled_out);
        for (const char* table : {"statistics_day", "statistics_count", "statistics_label", "statistics_reported"})
            t.exec_params(std::string("DELETE FROM ") + table + " WHERE day <= $1", counted_out);
    }

    // mutable because the const readers also run statements on the link, which may connect or drop
    // the connection.
    mutable postgres_link m_link;
    const statistics_bounds m_bounds;
    std::mt19937_64 m_random;
    // INT64_MIN matches no day, so the first append of a process always prunes.
    int64_t m_pruned_day = INT64_MIN;
};

}  // namespace

// Only builds the store; the connection is made on first use.
std::unique_ptr<statistics_store> open_postgres_statistics_store(const std::string& uri, statistics_bounds bounds) {
    return std::make_unique<postgres_statistics_store>(uri, bounds);
}

void count_migrated_postgres_statistics(const std::string& uri) {
    // A temporary store with default-constructed statistics_bounds, which count_kept_records and
    // apply_sample_bounds then use.
    postgres_statistics_store(uri, {}).count_migrated_records();
}

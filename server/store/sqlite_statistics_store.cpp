// The statistics store in SQLite: per-day counts (the store of record) and each day's
// sample of records, written by statistics_day_writer.h in one transaction per batch.
// SQLite has one writer at a time (BEGIN IMMEDIATE), so the day's row needs no lock
// of its own.
#include <algorithm>
#include <random>

#include "server/statistics/statistics_buckets.h"
#include "server/statistics/statistics_day_writer.h"
#include "server/statistics/statistics_store.h"
#include "server/store/schema_migrations.h"
#include "server/store/sqlite_db.h"

namespace {

// Serves the statistics_store interface and, privately, the statistics_day_access callbacks that
// write_statistics_day and the sample-bound helpers call inside a write transaction opened here.
class sqlite_statistics_store : public statistics_store, private statistics_day_access {
public:
    // Members initialise in declaration order: the connection, the bounds, then m_ready, which
    // migrates the file, and only then the statements, which need the migrated tables. The new-day
    // row starts with a sample_limit of INT64_MAX, so no record of a fresh day is cut by the limit
    // before a bound is applied. m_read's ?3 is left unbound when no day is given, so it is NULL
    // and the day filter passes every row.
    sqlite_statistics_store(const std::string& path, statistics_bounds bounds)
        : m_db(path, "statistics"),
          m_bounds(bounds),
          m_ready(m_db),
          m_random(std::random_device{}()),
          m_insert(m_db.prepare("INSERT INTO statistics (day, data, sample_key) VALUES (?, ?, ?)")),
          m_insert_batch(m_db.prepare("INSERT OR IGNORE INTO statistics_batch (id, day) VALUES (?, ?)")),
          m_new_day(m_db.prepare("INSERT OR IGNORE INTO statistics_day VALUES (?, 0, 0, 0, 9223372036854775807)")),
          m_read_day(m_db.prepare("SELECT sampled, sample_bytes, sample_limit FROM statistics_day WHERE day = ?")),
          m_save_day(m_db.prepare("UPDATE statistics_day SET records = records + ?2, sampled = ?3,"
                                  " sample_bytes = ?4, sample_limit = ?5 WHERE day = ?1")),
          m_add_count(m_db.prepare("INSERT INTO statistics_count VALUES (?, ?, ?, ?)"
                                   " ON CONFLICT DO UPDATE SET n = n + excluded.n")),
          m_add_reported(m_db.prepare("INSERT INTO statistics_reported VALUES (?, ?, ?)"
                                      " ON CONFLICT DO UPDATE SET n = n + excluded.n")),
          m_load_slots(m_db.prepare("SELECT distribution, label, n, error FROM statistics_label WHERE day = ?")),
          m_set_slot(m_db.prepare("INSERT OR REPLACE INTO statistics_label VALUES (?, ?, ?, ?, ?)")),
          m_drop_slot(m_db.prepare("DELETE FROM statistics_label WHERE day = ? AND distribution = ? AND label = ?")),
          m_largest(m_db.prepare("SELECT sample_key, length(CAST(data AS BLOB)) FROM statistics WHERE day = ?"
                                 " ORDER BY sample_key DESC")),
          m_drop_from(m_db.prepare("DELETE FROM statistics WHERE day = ? AND sample_key >= ?")),
          m_read(m_db.prepare("SELECT sequence, day, data FROM statistics WHERE sequence > ?1 AND sequence <= ?2"
                              " AND (?3 IS NULL OR day = ?3) ORDER BY sequence LIMIT ?4")),
          m_extent(m_db.prepare("SELECT (SELECT coalesce(sum(sampled), 0) FROM statistics_day),"
                                " (SELECT coalesce(sum(sample_bytes), 0) FROM statistics_day),"
                                " (SELECT coalesce(min(sequence), 0) FROM statistics),"
                                " (SELECT coalesce(max(sequence), 0) FROM statistics)")),
          m_days(m_db.prepare("SELECT day, records, sampled, sample_bytes FROM statistics_day ORDER BY day")),
          m_count_days(m_db.prepare("SELECT day, records FROM statistics_day WHERE day >= ? AND records > 0"
                                    " ORDER BY day")),
          m_count_buckets(m_db.prepare("SELECT distribution, label, sum(n) FROM statistics_count WHERE day >= ?"
                                       " GROUP BY distribution, label")),
          m_count_slots(m_db.prepare("SELECT distribution, label, sum(n - error) FROM statistics_label"
                                     " WHERE day >= ? GROUP BY distribution, label")),
          m_count_reported(m_db.prepare("SELECT distribution, sum(n) FROM statistics_reported WHERE day >= ?"
                                        " GROUP BY distribution")) {
        // Runs after every statement is prepared, because counting uses them through the
        // callbacks.
        count_migrated_records();
    }

    // One write transaction per call: a failing batch leaves no partial rows.
    void append(const std::vector<statistics_record>& records, int64_t today) override {
        sqlite_transaction transaction(m_db);
        add(records, today);
        transaction.commit();
    }

    bool append_once(const std::string& batch_id, const std::vector<statistics_record>& records,
                     int64_t today) override {
        sqlite_transaction transaction(m_db);
        m_insert_batch.reset();
        m_insert_batch.bind_text(1, batch_id);
        m_insert_batch.bind_int64(2, today);
        m_insert_batch.run();
        // Returning here destroys the uncommitted transaction, which rolls back, so nothing of a
        // repeated batch is written.
        if (m_db.changes() == 0) return false;  // written before
        // The batch id is stored with today's day, and drop_old_days removes it with that day's
        // sample, so a retry after that window is accepted again.
        add(records, today);
        transaction.commit();
        return true;
    }

    void prune(int64_t today) override {
        sqlite_transaction transaction(m_db);
        drop_old_days(today);
        transaction.commit();
        // Recorded after the commit, so a failed prune is repeated by the next add.
        m_pruned_day = today;
    }

    std::vector<statistics_record> read(const statistics_selection& selection) const override {
        sqlite_statement& s = m_read;
        // reset clears bindings from the last call, so ?3 is NULL when selection.day is absent and
        // every day matches.
        s.reset();
        s.bind_int64(1, selection.after_sequence);
        s.bind_int64(2, selection.up_to_sequence);
        if (selection.day) s.bind_int64(3, *selection.day);
        // Clamps the size_t limit to SQLite's signed range; SIZE_MAX becomes INT64_MAX.
        s.bind_int64(4, static_cast<int64_t>(std::min<size_t>(selection.limit, INT64_MAX)));
        std::vector<statistics_record> records;
        while (s.step()) records.push_back({s.column_int64(0), s.column_int64(1), s.column_text(2)});
        // Resetting releases the statement's read snapshot, so later writers are not held back by
        // it.
        s.reset();
        return records;
    }

    statistics_extent extent() const override {
        statistics_extent extent;
        m_extent.reset();
        // Records and bytes come from the day rows' sample sums, not from the kept rows, while the
        // sequences come from the records themselves; each is 0 when its table is empty.
        if (m_extent.step()) {
            extent.records = static_cast<size_t>(m_extent.column_int64(0));
            extent.bytes = static_cast<size_t>(m_extent.column_int64(1));
            extent.first_sequence = m_extent.column_int64(2);
            extent.last_sequence = m_extent.column_int64(3);
        }
        m_extent.reset();  // ends the read at once
        return extent;
    }

    std::vector<statistics_day_extent> days() const override {
        std::vector<statistics_day_extent> days;
        m_days.reset();
        while (m_days.step())
            days.push_back({m_days.column_int64(0), count_at(m_days, 1), count_at(m_days, 2), count_at(m_days, 3)});
        m_days.reset();
        return days;
    }

    // Only days with a positive record count are returned, and the caller's vector is cleared
    // before it is filled.
    statistics_tally counts(int64_t first_day, std::vector<statistics_day>& days) const override {
        // One read transaction, so that the days and the counts agree.
        sqlite_transaction_read read(m_db);
        statistics_tally tally;
        days.clear();
        m_count_days.reset();
        m_count_days.bind_int64(1, first_day);
        while (m_count_days.step()) {
            days.push_back({m_count_days.column_int64(0), count_at(m_count_days, 1)});
            tally.add_records(days.back().records);
        }
        m_count_days.reset();
        const size_t rules = distribution_rules().size();
        for (sqlite_statement* s : {&m_count_buckets, &m_count_slots}) {
            s->reset();
            s->bind_int64(1, first_day);
            while (s->step()) {
                size_t rule = distribution_rule_index(s->column_text(0));
                // Labels whose distribution name does not map to a known rule are skipped. Buckets
                // and label slots both feed add_label; for slots the sum is n minus error.
                if (rule < rules) tally.add_label(rule, s->column_text(1), count_at(*s, 2));
            }
            s->reset();
        }
        m_count_reported.reset();
        m_count_reported.bind_int64(1, first_day);
        while (m_count_reported.step()) {
            size_t rule = distribution_rule_index(m_count_reported.column_text(0));
            if (rule < rules) tally.add_reported(rule, count_at(m_count_reported, 1));
        }
        m_count_reported.reset();
        return tally;
    }

private:
    // A read transaction on the connection (the statements' reads see one snapshot).
    struct sqlite_transaction_read {
        // A deferred BEGIN takes no write lock; the snapshot starts at the first read and ends at
        // COMMIT.
        explicit sqlite_transaction_read(sqlite_connection& db) : m_db(db) { m_db.exec("BEGIN"); }
        ~sqlite_transaction_read() {
            // Errors are swallowed because a destructor must not throw; a read-only transaction
            // has nothing to lose.
            try {
                m_db.exec("COMMIT");
            } catch (...) {
            }
        }
        sqlite_connection& m_db;
    };

    static uint64_t count_at(const sqlite_statement& s, int column) {
        // Negative stored values are clamped to 0 before conversion: -3 reads as 0 rather than a
        // huge unsigned number.
        return static_cast<uint64_t>(std::max<int64_t>(0, s.column_int64(column)));
    }

    // Inside the caller's transaction.
    void add(const std::vector<statistics_record>& records, int64_t today) {
        // Old days are dropped once per new day rather than on every batch; m_pruned_day starts at
        // INT64_MIN, so the first add always drops.
        if (today != m_pruned_day) drop_old_days(today);
        m_pruned_day = today;
        // Example: today 100 and sample_days 7 give first_sampled 94, so days 94 to 100 keep
        // samples. The days before count_days are passed as the oldest day statistics_batch_by_day
        // keeps.
        int64_t first_sampled = today - m_bounds.sample_days + 1;
        for (const statistics_day_batch& day :
             statistics_batch_by_day(records, today - m_bounds.count_days + 1, m_random))
            write_statistics_day(*this, day, m_bounds, first_sampled);
    }

    // Inside the caller's transaction: samples and batch ids beyond their days, counts
    // beyond theirs (a day's true count outlives its sample).
    void drop_old_days(int64_t today) {
        // Example: today 100, sample_days 7 and count_days 30. Records, batch ids and sample sums
        // of days up to 93 go, while day rows and counts go only up to day 70, so days 71 to 93
        // keep their counts without a sample.
        int64_t last_sampled_out = today - m_bounds.sample_days;
        int64_t last_counted_out = today - m_bounds.count_days;
        struct {
            const char* sql;
            int64_t day;
        } const drops[] = {
            {"DELETE FROM statistics WHERE day <= ?", last_sampled_out},
            {"DELETE FROM statistics_batch WHERE day <= ?", last_sampled_out},
            {"UPDATE statistics_day SET sampled = 0, sample_bytes = 0 WHERE day <= ? AND sampled > 0",
             last_sampled_out},
            {"DELETE FROM statistics_day WHERE day <= ?", last_counted_out},
            {"DELETE FROM statistics_count WHERE day <= ?", last_counted_out},
            {"DELETE FROM statistics_label WHERE day <= ?", last_counted_out},
            {"DELETE FROM statistics_reported WHERE day <= ?", last_counted_out},
        };
        for (const auto& d : drops) {
            // These statements are prepared on each call rather than kept, since they run at most
            // about once a day.
            sqlite_statement s = m_db.prepare(d.sql);
            s.bind_int64(1, d.day);
            s.run();
        }
    }

    // Records kept before the counts existed (schema step 4): counted and bounded per
    // day, a chunk per transaction.
    void count_migrated_records() {
        // Returns at once when nothing awaits counting, which is the usual case after the first
        // open.
        sqlite_statement pending = m_db.prepare("SELECT count(*) FROM statistics_uncounted");
        if (!pending.step() || pending.column_int64(0) == 0) return;
        pending.reset();
        // Example: 12000 pending rows are counted as 5000, 5000 and then 2000, the last chunk.
        // With exactly 10000, a third pass reads none and is last.
        constexpr int64_t chunk_records = 5000;
        sqlite_statement chunk = m_db.prepare(
            "SELECT s.sequence, s.day, s.data FROM statistics_uncounted u JOIN statistics s USING (sequence)"
            " ORDER BY u.sequence LIMIT ?");
        sqlite_statement done = m_db.prepare("DELETE FROM statistics_uncounted WHERE sequence <= ?");
        for (bool last = false; !last;) {
            sqlite_transaction transaction(m_db);
            std::vector<statistics_record> records;
            chunk.reset();
            chunk.bind_int64(1, chunk_records);
            while (chunk.step())
                records.push_back({chunk.column_int64(0), chunk.column_int64(1), chunk.column_text(2)});
            chunk.reset();
            // Each chunk commits with its processed sequences removed from statistics_uncounted,
            // so an interrupted run resumes with the rest on the next open.
            count_kept_records(*this, records, m_bounds);
            last = records.size() < static_cast<size_t>(chunk_records);
            if (last) {
                m_db.exec("DELETE FROM statistics_uncounted");
                // Every record is counted: now the days' samples may shrink to their bounds.
                for (const statistics_day_extent& d : days()) apply_sample_bounds(*this, d.day, m_bounds);
            } else {
                done.reset();
                // The chunk is ordered by sequence, so its last record bounds every sequence
                // counted here; back() is safe because this branch has a full chunk.
                done.bind_int64(1, records.back().sequence);
                done.run();
            }
            transaction.commit();
        }
    }

    // statistics_day_access, inside the caller's transaction.
    day_sample lock_day(int64_t day) override {
        m_new_day.reset();
        m_new_day.bind_int64(1, day);
        m_new_day.run();
        m_read_day.reset();
        m_read_day.bind_int64(1, day);
        day_sample sample;
        if (m_read_day.step()) sample = {count_at(m_read_day, 0), count_at(m_read_day, 1), m_read_day.column_int64(2)};
        m_read_day.reset();
        return sample;
    }

    // The record count is added to the stored one, while the sample's size, bytes and limit
    // replace their stored values.
    void save_day(int64_t day, uint64_t records, const day_sample& sample) override {
        m_save_day.reset();
        m_save_day.bind_int64(1, day);
        m_save_day.bind_int64(2, static_cast<int64_t>(records));
        m_save_day.bind_int64(3, static_cast<int64_t>(sample.sampled));
        m_save_day.bind_int64(4, static_cast<int64_t>(sample.bytes));
        m_save_day.bind_int64(5, sample.limit);
        m_save_day.run();
    }

    // Both upserts add to an existing row's n instead of replacing it, so counts from repeated
    // days accumulate.
    void add_counts(int64_t day, const std::vector<counted_label>& buckets,
                    const std::vector<counted_label>& reported) override {
        for (const counted_label& c : buckets) {
            m_add_count.reset();
            m_add_count.bind_int64(1, day);
            m_add_count.bind_text(2, c.distribution);
            m_add_count.bind_text(3, c.label);
            m_add_count.bind_int64(4, static_cast<int64_t>(c.count));
            m_add_count.run();
        }
        for (const counted_label& c : reported) {
            m_add_reported.reset();
            m_add_reported.bind_int64(1, day);
            m_add_reported.bind_text(2, c.distribution);
            m_add_reported.bind_int64(3, static_cast<int64_t>(c.count));
            m_add_reported.run();
        }
    }

    // Slots are grouped by distribution name; a day with none gives an empty map.
    std::map<std::string, std::vector<label_slot>> load_slots(int64_t day) override {
        std::map<std::string, std::vector<label_slot>> slots;
        m_load_slots.reset();
        m_load_slots.bind_int64(1, day);
        while (m_load_slots.step())
            slots[m_load_slots.column_text(0)].push_back(
                {m_load_slots.column_text(1), count_at(m_load_slots, 2), count_at(m_load_slots, 3)});
        m_load_slots.reset();
        return slots;
    }

    // Removals run before the changes, so a label both removed and changed ends up stored with its
    // new values.
    void write_slots(int64_t day, const std::string& distribution, const std::vector<label_slot>& changed,
                     const std::vector<std::string>& removed) override {
        for (const std::string& label : removed) {
            m_drop_slot.reset();
            m_drop_slot.bind_int64(1, day);
            m_drop_slot.bind_text(2, distribution);
            m_drop_slot.bind_text(3, label);
            m_drop_slot.run();
        }
        for (const label_slot& slot : changed) {
            m_set_slot.reset();
            m_set_slot.bind_int64(1, day);
            m_set_slot.bind_text(2, distribution);
            m_set_slot.bind_text(3, slot.label);
            m_set_slot.bind_int64(4, static_cast<int64_t>(slot.count));
            m_set_slot.bind_int64(5, static_cast<int64_t>(slot.error));
            m_set_slot.run();
        }
    }

    void insert_sample(int64_t day, const std::vector<statistics_day_batch::sampled_record>& records) override {
        for (const statistics_day_batch::sampled_record& r : records) {
            m_insert.reset();
            m_insert.bind_int64(1, day);
            m_insert.bind_text(2, *r.data);
            m_insert.bind_int64(3, r.key);
            m_insert.run();
        }
    }

    // Walks the day's sample in descending key order and stops as soon as `take` returns false;
    // the reset then releases the read.
    void visit_largest(int64_t day, const std::function<bool(int64_t, uint64_t)>& take) override {
        m_largest.reset();
        m_largest.bind_int64(1, day);
        while (m_largest.step())
            if (!take(m_largest.column_int64(0), count_at(m_largest, 1))) break;
        m_largest.reset();
    }

    // Deletes every sample record of the day whose key is at least `key`.
    void drop_sample_from(int64_t day, int64_t key) override {
        m_drop_from.reset();
        m_drop_from.bind_int64(1, day);
        m_drop_from.bind_int64(2, key);
        m_drop_from.run();
    }

    // Migrates the schema before the statements are prepared against it.
    struct schema_ready {
        // Declared after m_db and before the statements, so its constructor runs between opening
        // and preparing. The journal mode is set before migration, outside any transaction.
        explicit schema_ready(sqlite_connection& db) {
            // Readers go on while the writer writes; set outside any transaction.
            db.exec("PRAGMA journal_mode = WAL");
            migrate_sqlite(db, {schema_part::statistics});
            // Statistics may lose the last transactions on a power cut, never the file.
            db.exec("PRAGMA synchronous = NORMAL");
        }
    };

    // Mutable because the const read methods use its transactions and statements.
    mutable sqlite_connection m_db;
    const statistics_bounds m_bounds;
    schema_ready m_ready;
    std::mt19937_64 m_random;
    // INT64_MIN matches no real day, so the first add or prune always drops.
    int64_t m_pruned_day = INT64_MIN;  // the day old days were last dropped for
    sqlite_statement m_insert, m_insert_batch, m_new_day, m_read_day, m_save_day, m_add_count, m_add_reported,
        m_load_slots, m_set_slot, m_drop_slot, m_largest, m_drop_from;
    // Mutable so const readers can reset, bind and step them; this is also why a store must stay
    // on one thread at a time.
    mutable sqlite_statement m_read, m_extent, m_days, m_count_days, m_count_buckets, m_count_slots, m_count_reported;
};

}  // namespace

// Opening, migrating and counting migrated records all happen here, so this call may take long on
// a file with many uncounted records.
std::unique_ptr<statistics_store> open_sqlite_statistics_store(const std::string& path, statistics_bounds bounds) {
    return std::make_unique<sqlite_statistics_store>(path, bounds);
}

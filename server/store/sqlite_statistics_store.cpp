// The statistics store in SQLite: one row per kept record, and a one-row table of
// totals kept by triggers, so that the bounds are checked without counting the rows.
#include <algorithm>

#include "server/statistics/statistics_store.h"
#include "server/store/schema_migrations.h"
#include "server/store/sqlite_db.h"

namespace {

class sqlite_statistics_store : public statistics_store {
public:
    sqlite_statistics_store(const std::string& path, statistics_bounds bounds)
        : m_db(path, "statistics"),
          m_bounds(bounds),
          m_ready(m_db),
          m_insert(m_db.prepare("INSERT INTO statistics (day, data) VALUES (?, ?)")),
          m_insert_batch(m_db.prepare("INSERT OR IGNORE INTO statistics_batch (id, day) VALUES (?, ?)")),
          m_drop_days(m_db.prepare("DELETE FROM statistics WHERE day <= ?")),
          m_drop_batch_days(m_db.prepare("DELETE FROM statistics_batch WHERE day <= ?")),
          m_drop_oldest(m_db.prepare("DELETE FROM statistics WHERE sequence IN"
                                     " (SELECT sequence FROM statistics ORDER BY sequence LIMIT ?)")),
          m_read(m_db.prepare("SELECT sequence, day, data FROM statistics WHERE sequence > ?1 AND sequence <= ?2"
                              " AND (?3 IS NULL OR day = ?3) ORDER BY sequence LIMIT ?4")),
          m_extent(m_db.prepare("SELECT records, bytes, (SELECT coalesce(min(sequence), 0) FROM statistics),"
                                " (SELECT coalesce(max(sequence), 0) FROM statistics) FROM statistics_totals")) {}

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
        if (m_db.changes() == 0) return false;  // written before
        add(records, today);
        transaction.commit();
        return true;
    }

    void prune(int64_t today) override {
        sqlite_transaction transaction(m_db);
        drop_beyond_bounds(today);
        transaction.commit();
    }

    std::vector<statistics_record> read(const statistics_selection& selection) const override {
        sqlite_statement& s = m_read;
        s.reset();
        s.bind_int64(1, selection.after_sequence);
        s.bind_int64(2, selection.up_to_sequence);
        if (selection.day) s.bind_int64(3, *selection.day);
        s.bind_int64(4, static_cast<int64_t>(std::min<size_t>(selection.limit, INT64_MAX)));
        std::vector<statistics_record> records;
        while (s.step()) records.push_back({s.column_int64(0), s.column_int64(1), s.column_text(2)});
        s.reset();
        return records;
    }

    statistics_extent extent() const override {
        statistics_extent extent;
        m_extent.reset();
        if (m_extent.step()) {
            extent.records = static_cast<size_t>(m_extent.column_int64(0));
            extent.bytes = static_cast<size_t>(m_extent.column_int64(1));
            extent.first_sequence = m_extent.column_int64(2);
            extent.last_sequence = m_extent.column_int64(3);
        }
        m_extent.reset();  // ends the read at once
        return extent;
    }

private:
    // Inside the caller's transaction.
    void add(const std::vector<statistics_record>& records, int64_t today) {
        for (const statistics_record& record : records) {
            m_insert.reset();
            m_insert.bind_int64(1, record.day);
            m_insert.bind_text(2, record.data);
            m_insert.run();
        }
        drop_beyond_bounds(today);
    }

    // Inside the caller's transaction.
    void drop_beyond_bounds(int64_t today) {
        for (sqlite_statement* drop : {&m_drop_days, &m_drop_batch_days}) {
            drop->reset();
            drop->bind_int64(1, today - m_bounds.retention_days);
            drop->run();
        }
        for (;;) {
            statistics_extent now = extent();
            size_t excess_records = now.records > m_bounds.max_records ? now.records - m_bounds.max_records : 0;
            size_t excess_bytes = now.bytes > m_bounds.max_bytes ? now.bytes - m_bounds.max_bytes : 0;
            if (excess_records == 0 && excess_bytes == 0) return;
            // No record is longer than the record limit, so this many oldest records at
            // least must go for the bytes: never more than needed.
            size_t for_bytes = (excess_bytes + server_limits::max_statistics_record_bytes - 1) /
                               server_limits::max_statistics_record_bytes;
            m_drop_oldest.reset();
            m_drop_oldest.bind_int64(1, static_cast<int64_t>(std::max(excess_records, for_bytes)));
            m_drop_oldest.run();
            if (m_db.changes() == 0) return;
        }
    }

    // Migrates the schema before the statements are prepared against it.
    struct schema_ready {
        explicit schema_ready(sqlite_connection& db) {
            // Readers go on while the writer writes; set outside any transaction.
            db.exec("PRAGMA journal_mode = WAL");
            migrate_sqlite(db, {schema_part::statistics});
            // Statistics may lose the last transactions on a power cut, never the file.
            db.exec("PRAGMA synchronous = NORMAL");
        }
    };

    sqlite_connection m_db;
    const statistics_bounds m_bounds;
    schema_ready m_ready;
    sqlite_statement m_insert, m_insert_batch, m_drop_days, m_drop_batch_days, m_drop_oldest;
    mutable sqlite_statement m_read, m_extent;
};

}  // namespace

std::unique_ptr<statistics_store> open_sqlite_statistics_store(const std::string& path, statistics_bounds bounds) {
    return std::make_unique<sqlite_statistics_store>(path, bounds);
}

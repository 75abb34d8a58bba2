// The statistics store in SQLite: one row per kept record, and a one-row table of
// totals kept by triggers, so that the bounds are checked without counting the rows.
#include <algorithm>

#include "sqlite_db.h"
#include "statistics_store.h"

namespace {

const char* const schema =
    "PRAGMA journal_mode = WAL;"
    "CREATE TABLE IF NOT EXISTS statistics ("
    " sequence INTEGER PRIMARY KEY AUTOINCREMENT,"
    " day INTEGER NOT NULL,"
    " data TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS statistics_by_day ON statistics (day);"
    "CREATE TABLE IF NOT EXISTS statistics_totals ("
    " id INTEGER PRIMARY KEY CHECK (id = 1),"
    " records INTEGER NOT NULL,"
    " bytes INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO statistics_totals VALUES (1, 0, 0);"
    "CREATE TRIGGER IF NOT EXISTS statistics_added AFTER INSERT ON statistics BEGIN"
    " UPDATE statistics_totals SET records = records + 1, bytes = bytes + length(CAST(new.data AS BLOB));"
    " END;"
    "CREATE TRIGGER IF NOT EXISTS statistics_removed AFTER DELETE ON statistics BEGIN"
    " UPDATE statistics_totals SET records = records - 1, bytes = bytes - length(CAST(old.data AS BLOB));"
    " END;";

class sqlite_statistics_store : public statistics_store {
public:
    sqlite_statistics_store(const std::string& path, statistics_bounds bounds)
        : m_db(path, "statistics"), m_bounds(bounds) {
        m_db.exec(schema);
        // Statistics may lose the last transactions on a power cut, never the file.
        m_db.exec("PRAGMA synchronous = NORMAL");
    }

    void append(const std::vector<statistics_record>& records, int64_t today) override {
        sqlite_transaction transaction(m_db);
        sqlite_statement insert = m_db.prepare("INSERT INTO statistics (day, data) VALUES (?, ?)");
        for (const statistics_record& record : records) {
            insert.reset();
            insert.bind_int64(1, record.day);
            insert.bind_text(2, record.data);
            insert.run();
        }
        drop_beyond_bounds(today);
        transaction.commit();
    }

    void prune(int64_t today) override {
        sqlite_transaction transaction(m_db);
        drop_beyond_bounds(today);
        transaction.commit();
    }

    std::vector<statistics_record> read(const statistics_selection& selection) const override {
        sqlite_statement s = m_db.prepare(
            "SELECT sequence, day, data FROM statistics WHERE sequence > ?1 AND sequence <= ?2"
            " AND (?3 IS NULL OR day = ?3) ORDER BY sequence LIMIT ?4");
        s.bind_int64(1, selection.after_sequence);
        s.bind_int64(2, selection.up_to_sequence);
        if (selection.day) s.bind_int64(3, *selection.day);
        s.bind_int64(4, static_cast<int64_t>(std::min<size_t>(selection.limit, INT64_MAX)));
        std::vector<statistics_record> records;
        while (s.step()) records.push_back({s.column_int64(0), s.column_int64(1), s.column_text(2)});
        return records;
    }

    statistics_extent extent() const override {
        statistics_extent extent;
        sqlite_statement totals = m_db.prepare(
            "SELECT records, bytes, (SELECT coalesce(min(sequence), 0) FROM statistics),"
            " (SELECT coalesce(max(sequence), 0) FROM statistics) FROM statistics_totals");
        if (totals.step()) {
            extent.records = static_cast<size_t>(totals.column_int64(0));
            extent.bytes = static_cast<size_t>(totals.column_int64(1));
            extent.first_sequence = totals.column_int64(2);
            extent.last_sequence = totals.column_int64(3);
        }
        return extent;
    }

private:
    // Inside the caller's transaction.
    void drop_beyond_bounds(int64_t today) {
        sqlite_statement old = m_db.prepare("DELETE FROM statistics WHERE day <= ?");
        old.bind_int64(1, today - m_bounds.retention_days);
        old.run();
        sqlite_statement oldest = m_db.prepare(
            "DELETE FROM statistics WHERE sequence IN (SELECT sequence FROM statistics"
            " ORDER BY sequence LIMIT ?)");
        for (;;) {
            statistics_extent now = extent();
            size_t excess_records = now.records > m_bounds.max_records ? now.records - m_bounds.max_records : 0;
            size_t excess_bytes = now.bytes > m_bounds.max_bytes ? now.bytes - m_bounds.max_bytes : 0;
            if (excess_records == 0 && excess_bytes == 0) return;
            // No record is longer than the record limit, so this many oldest records at
            // least must go for the bytes: never more than needed.
            size_t for_bytes = (excess_bytes + server_limits::max_statistics_record_bytes - 1) /
                               server_limits::max_statistics_record_bytes;
            oldest.reset();
            oldest.bind_int64(1, static_cast<int64_t>(std::max(excess_records, for_bytes)));
            oldest.run();
            if (m_db.changes() == 0) return;
        }
    }

    mutable sqlite_connection m_db;
    const statistics_bounds m_bounds;
};

}  // namespace

std::unique_ptr<statistics_store> open_sqlite_statistics_store(const std::string& path, statistics_bounds bounds) {
    return std::make_unique<sqlite_statistics_store>(path, bounds);
}

// The statistics store in PostgreSQL: the tables of schema steps 2 and 3, shared by
// every node. A writer first locks the one row of totals, so that writers of several
// nodes commit one after another in the order their sequences were taken: a reader
// that has seen sequence N never later finds a record below N committed.
#include <pqxx/pqxx>

#include <algorithm>

#include "server/statistics/statistics_store.h"
#include "server/store/postgres_link.h"

namespace {

class postgres_statistics_store : public statistics_store {
public:
    postgres_statistics_store(const std::string& uri, statistics_bounds bounds)
        : m_link(uri, "statistics"), m_bounds(bounds) {}

    void append(const std::vector<statistics_record>& records, int64_t today) override {
        m_link.run([&](pqxx::connection& c) {
            pqxx::work t(c);
            t.exec("SELECT 1 FROM statistics_totals WHERE id = 1 FOR UPDATE");
            add(t, records, today);
            t.commit();
        });
    }

    bool append_once(const std::string& batch_id, const std::vector<statistics_record>& records,
                     int64_t today) override {
        bool added = false;
        m_link.run([&](pqxx::connection& c) {
            pqxx::work t(c);
            t.exec("SELECT 1 FROM statistics_totals WHERE id = 1 FOR UPDATE");
            pqxx::result kept = t.exec_params(
                "INSERT INTO statistics_batch (id, day) VALUES ($1, $2) ON CONFLICT DO NOTHING", batch_id, today);
            if (kept.affected_rows() == 0) return;  // written before; the transaction rolls back
            add(t, records, today);
            t.commit();
            added = true;
        });
        return added;
    }

    void prune(int64_t today) override {
        m_link.run([&](pqxx::connection& c) {
            pqxx::work t(c);
            t.exec("SELECT 1 FROM statistics_totals WHERE id = 1 FOR UPDATE");
            drop_beyond_bounds(t, today);
            t.commit();
        });
    }

    std::vector<statistics_record> read(const statistics_selection& selection) const override {
        std::vector<statistics_record> records;
        m_link.run([&](pqxx::connection& c) {
            pqxx::read_transaction t(c);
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
            extent = extent_in(t);
        });
        return extent;
    }

private:
    static statistics_extent extent_in(pqxx::transaction_base& t) {
        pqxx::row row = t.exec1(
            "SELECT records, bytes, (SELECT coalesce(min(sequence), 0) FROM statistics),"
            " (SELECT coalesce(max(sequence), 0) FROM statistics) FROM statistics_totals");
        return {row[0].as<size_t>(), row[1].as<size_t>(), row[2].as<int64_t>(), row[3].as<int64_t>()};
    }

    // One statement for the whole batch: the totals trigger then runs once.
    void add(pqxx::work& t, const std::vector<statistics_record>& records, int64_t today) {
        if (!records.empty()) {
            std::string sql = "INSERT INTO statistics (day, data) VALUES ";
            for (size_t i = 0; i < records.size(); ++i) {
                if (i) sql += ',';
                sql += '(' + std::to_string(records[i].day) + ',' + t.quote(records[i].data) + ')';
            }
            t.exec(sql);
        }
        drop_beyond_bounds(t, today);
    }

    void drop_beyond_bounds(pqxx::work& t, int64_t today) {
        int64_t oldest_kept = today - m_bounds.retention_days;
        t.exec_params("DELETE FROM statistics WHERE day <= $1", oldest_kept);
        t.exec_params("DELETE FROM statistics_batch WHERE day <= $1", oldest_kept);
        for (;;) {
            statistics_extent now = extent_in(t);
            size_t excess_records = now.records > m_bounds.max_records ? now.records - m_bounds.max_records : 0;
            size_t excess_bytes = now.bytes > m_bounds.max_bytes ? now.bytes - m_bounds.max_bytes : 0;
            if (excess_records == 0 && excess_bytes == 0) return;
            // As in SQLite: at least this many of the oldest must go for the bytes.
            size_t for_bytes = (excess_bytes + server_limits::max_statistics_record_bytes - 1) /
                               server_limits::max_statistics_record_bytes;
            pqxx::result dropped = t.exec_params(
                "DELETE FROM statistics WHERE sequence IN (SELECT sequence FROM statistics ORDER BY sequence LIMIT $1)",
                static_cast<int64_t>(std::max(excess_records, for_bytes)));
            if (dropped.affected_rows() == 0) return;
        }
    }

    mutable postgres_link m_link;
    const statistics_bounds m_bounds;
};

}  // namespace

std::unique_ptr<statistics_store> open_postgres_statistics_store(const std::string& uri, statistics_bounds bounds) {
    return std::make_unique<postgres_statistics_store>(uri, bounds);
}

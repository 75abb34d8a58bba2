/*
 * Runs the day writer's operations as SQL on the one transaction given to the constructor, which
 * must outlive this object. lock_day first makes sure the day's statistics_day row exists and then
 * locks it until the transaction ends. The day's slots and sample can then be read and rewritten
 * by the other calls with no other writer in between. Multi-row writes are assembled by
 * values_list from texts quoted by the transaction, with days and counts written as decimal
 * integers.
 */
#include "server/store/postgres_day_access.h"

#include <algorithm>
#include <cstdint>

namespace {

// The VALUES of a multi-row write (texts already quoted): one round trip per table and day.
std::string values_list(const std::vector<std::vector<std::string>>& rows) {
    // For rows {{"5","'x'","2"},{"5","'y'","3"}} this gives "(5,'x',2),(5,'y',3)". For no rows it
    // gives an empty string, which add_counts and write_slots never send.
    std::string sql;
    for (size_t i = 0; i < rows.size(); ++i) {
        sql += i ? ",(" : "(";
        for (size_t j = 0; j < rows[i].size(); ++j) {
            if (j) sql += ',';
            sql += rows[i][j];
        }
        sql += ')';
    }
    return sql;
}

}  // namespace

uint64_t postgres_count(const pqxx::field& f) { return static_cast<uint64_t>(std::max<int64_t>(0, f.as<int64_t>())); }

day_sample postgres_day_access::lock_day(int64_t day) {
    // A new row starts with no records and no sample, and with sample_limit at the largest int64_t
    // value. ON CONFLICT DO NOTHING leaves an existing row as it is.
    m_t.exec_params("INSERT INTO statistics_day VALUES ($1, 0, 0, 0, 9223372036854775807) ON CONFLICT DO NOTHING", day);
    // FOR UPDATE holds the row lock until commit or rollback, so a second writer of the same day
    // waits here.
    pqxx::row row = m_t.exec_params1(
        "SELECT sampled, sample_bytes, sample_limit FROM statistics_day WHERE day = $1 FOR UPDATE", day);
    return {postgres_count(row[0]), postgres_count(row[1]), row[2].as<int64_t>()};
}

void postgres_day_access::save_day(int64_t day, uint64_t records, const day_sample& sample) {
    // records is added to the stored value, while the sample fields are overwritten with values
    // the caller derived under the lock taken by lock_day.
    m_t.exec_params(
        "UPDATE statistics_day SET records = records + $2, sampled = $3, sample_bytes = $4, sample_limit = $5"
        " WHERE day = $1",
        day, static_cast<int64_t>(records), static_cast<int64_t>(sample.sampled), static_cast<int64_t>(sample.bytes),
        sample.limit);
}

void postgres_day_access::add_counts(int64_t day, const std::vector<counted_label>& buckets,
                                     const std::vector<counted_label>& reported) {
    const std::string d = std::to_string(day);
    if (!buckets.empty()) {
        std::vector<std::vector<std::string>> rows;
        for (const counted_label& c : buckets)
            rows.push_back({d, m_t.quote(c.distribution), m_t.quote(c.label), std::to_string(c.count)});
        // The upsert adds this batch's count to the stored one, so counts from several batches and
        // nodes accumulate. PostgreSQL refuses an upsert that meets the same key twice in one
        // statement, so each (distribution, label) may appear only once per call.
        m_t.exec("INSERT INTO statistics_count VALUES " + values_list(rows) +
                 " ON CONFLICT (day, distribution, label) DO UPDATE SET n = statistics_count.n + excluded.n");
    }
    if (!reported.empty()) {
        std::vector<std::vector<std::string>> rows;
        for (const counted_label& c : reported) rows.push_back({d, m_t.quote(c.distribution), std::to_string(c.count)});
        m_t.exec("INSERT INTO statistics_reported VALUES " + values_list(rows) +
                 " ON CONFLICT (day, distribution) DO UPDATE SET n = statistics_reported.n + excluded.n");
    }
}

// Groups the day's slots by distribution, in no particular order because the query has no ORDER
// BY. A day without slots gives an empty map.
std::map<std::string, std::vector<label_slot>> postgres_day_access::load_slots(int64_t day) {
    std::map<std::string, std::vector<label_slot>> slots;
    for (const pqxx::row& row :
         m_t.exec_params("SELECT distribution, label, n, error FROM statistics_label WHERE day = $1", day))
        slots[row[0].as<std::string>()].push_back(
            {row[1].as<std::string>(), postgres_count(row[2]), postgres_count(row[3])});
    return slots;
}

void postgres_day_access::write_slots(int64_t day, const std::string& distribution,
                                      const std::vector<label_slot>& changed, const std::vector<std::string>& removed) {
    const std::string d = std::to_string(day);
    if (!removed.empty()) {
        std::string labels;
        for (const std::string& label : removed) labels += (labels.empty() ? "" : ",") + m_t.quote(label);
        m_t.exec("DELETE FROM statistics_label WHERE day = " + d + " AND distribution = " + m_t.quote(distribution) +
                 " AND label IN (" + labels + ")");
    }
    if (!changed.empty()) {
        std::vector<std::vector<std::string>> rows;
        for (const label_slot& s : changed)
            rows.push_back(
                {d, m_t.quote(distribution), m_t.quote(s.label), std::to_string(s.count), std::to_string(s.error)});
        // Unlike add_counts, this upsert replaces n and error, because the caller computed them
        // from load_slots under the day's lock.
        m_t.exec("INSERT INTO statistics_label VALUES " + values_list(rows) +
                 " ON CONFLICT (day, distribution, label) DO UPDATE SET n = excluded.n, error = excluded.error");
    }
}

void postgres_day_access::insert_sample(int64_t day, const std::vector<statistics_day_batch::sampled_record>& records) {
    const std::string d = std::to_string(day);
    std::vector<std::vector<std::string>> rows;
    for (const statistics_day_batch::sampled_record& r : records)
        rows.push_back({d, m_t.quote(*r.data), std::to_string(r.key)});
    m_t.exec("INSERT INTO statistics (day, data, sample_key) VALUES " + values_list(rows));
}

void postgres_day_access::visit_largest(int64_t day, const std::function<bool(int64_t, uint64_t)>& take) {
    // In pages: usually the first holds all that must go.
    constexpr int64_t page = 256;
    int64_t below = INT64_MAX;
    for (bool first = true;; first = false) {
        // The first page ignores below, because $2 is true. Each later page asks for keys below
        // the last one seen. With 300 records, the first page returns 256 and the second returns
        // the remaining 44, which is a short page and ends the loop.
        pqxx::result rows = m_t.exec_params(
            "SELECT sample_key, octet_length(data) FROM statistics WHERE day = $1 AND ($2 OR sample_key < $3)"
            " ORDER BY sample_key DESC LIMIT $4",
            day, first, below, page);
        for (const pqxx::row& row : rows) {
            below = row[0].as<int64_t>();
            // take receives each key with its data's length in bytes, and returning false ends the
            // walk.
            if (!take(below, postgres_count(row[1]))) return;
        }
        if (rows.size() < static_cast<size_t>(page)) return;
    }
}

void postgres_day_access::drop_sample_from(int64_t day, int64_t key) {
    // Removes the given key and every larger one. A caller therefore passes the last key it chose
    // to drop during visit_largest.
    m_t.exec_params("DELETE FROM statistics WHERE day = $1 AND sample_key >= $2", day, key);
}

// The incremental aggregate against a count from scratch, while the store grows,
// drops its oldest records by its bounds, and has records deleted by hand.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <stdexcept>
#include <utility>

#include "server/statistics/statistics_aggregate.h"
#include "support/server_process.h"

namespace {

// Renders a summary as text (total, one line per day, then each distribution's buckets), so that a
// mismatch shows as a readable difference.
std::string summary_text(const statistics_summary& summary) {
    std::string text = "records " + std::to_string(summary.records) + "\n";
    for (const statistics_day& d : summary.days)
        text += "day " + std::to_string(d.day) + ": " + std::to_string(d.records) + "\n";
    for (const statistics_distribution& d : summary.distributions) {
        text += d.key + " (" + std::to_string(d.reported) + ")";
        for (const statistics_bucket& b : d.buckets) text += " " + b.label + "=" + std::to_string(b.count);
        text += "\n";
    }
    return text;
}

// Builds a record for `day` whose JSON holds a monitor count and an OS version text. Varying these
// fills the distributions.
statistics_record record(int64_t day, int monitors, const char* version) {
    return {0, day, R"({"hw":{"mon":)" + std::to_string(monitors) + R"(},"os":{"ver":")" + version + R"("}})"};
}

// Reads through another store and counts the records read.
class counting_reader : public statistics_store {
public:
    explicit counting_reader(const statistics_store& inner) : m_inner(inner) {}
    // Writes throw, so the aggregate can only read through this wrapper.
    void append(const std::vector<statistics_record>&, int64_t) override { throw std::logic_error("read only"); }
    void prune(int64_t) override { throw std::logic_error("read only"); }
    // Adds the size of each read batch to m_read, so the test sees how many records a catch-up
    // pulled.
    std::vector<statistics_record> read(const statistics_selection& selection) const override {
        std::vector<statistics_record> records = m_inner.read(selection);
        m_read += records.size();
        return records;
    }
    statistics_extent extent() const override { return m_inner.extent(); }
    // Returns the count and resets it to zero, so each step is measured on its own.
    size_t take_count() const { return std::exchange(m_read, 0); }

private:
    const statistics_store& m_inner;
    mutable size_t m_read = 0;
};

// Opens the database file directly, outside any store. This deletes rows in a way the store's
// bounds did not cause.
void delete_by_hand(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
    sqlite3_close(db);
}

TEST(StatisticsAggregate, CatchingUpCountsWhatAFreshCountDoes) {
    temporary_folder folder;
    const std::string path = folder.file("s.db");
    const int64_t day = 20000;
    // At most 6 records: later batches push the oldest out, part of a day at a time.
    std::unique_ptr<statistics_store> writer = open_sqlite_statistics_store(path, {5, 6, 1 << 20});
    std::unique_ptr<statistics_store> store = open_sqlite_statistics_store(path, {5, 6, 1 << 20});
    counting_reader reader(*store);
    statistics_aggregate incremental;

    // After each change: the records the store holds, and how many of them the
    // incremental catch-up may read (new ones, and what is left of a day cut short).
    const struct {
        const char* what;
        std::function<void()> change;
        uint64_t records;
        // Traced counts: the third step reaches 7 records, so the oldest one drops, and 3 new
        // records plus the 1 left of the first day are read, 4 in all. The fourth reaches 9
        // records and drops 3, leaving one of the second day. Pruning then drops that day, leaving
        // 5. Deleting sequences 7 and 9 leaves 3, all of which are read again.
        size_t most_read;
    } steps[] = {
        {"empty store", [] {}, 0, 0},
        {"first records",
         [&] {
             writer->append({record(day, 1, "Windows 6.1.7601"), record(day, 2, "Windows 6.1.7601")}, day);
         },
         2, 2},
        {"next day",
         [&] {
             writer->append({record(day + 1, 1, "Windows 10.0.19045"), record(day + 1, 3, "wine-8.0")}, day + 1);
         },
         4, 2},
        {"bound cuts into the first day",
         [&] {
             writer->append({record(day + 1, 2, "Windows 5.1.2600"), record(day + 2, 1, "wine-9.0"),
                             record(day + 2, 4, "Windows 6.1.7601")},
                            day + 2);
         },
         6, 4},
        {"bound drops the first day and cuts the second",
         [&] {
             writer->append(
                 {record(day + 2, 1, "Windows 10.0.22631"), record(day + 2, 2, "x"), record(day + 2, 2, "y")}, day + 2);
         },
         6, 4},
        {"retention drops the second day", [&] { writer->prune(day + 6); }, 5, 0},
        {"records deleted by hand from the middle",
         [&] { delete_by_hand(path, "DELETE FROM statistics WHERE sequence IN (7, 9)"); }, 3, 3},
        {"everything dropped", [&] { writer->prune(day + 10); }, 0, 0},
        {"new records after all were dropped",
         [&] { writer->append({record(day + 10, 1, "Windows 6.1.7601")}, day + 10); }, 1, 1},
    };
    for (const auto& step : steps) {
        step.change();
        incremental.catch_up(reader);
        // The incremental aggregate may read at most the step's bound. Each step is checked
        // against a fresh aggregate over the plain store.
        EXPECT_LE(reader.take_count(), step.most_read) << step.what;
        statistics_aggregate fresh;
        fresh.catch_up(*store);
        // The fresh count must match the records the store holds, and the incremental summary must
        // equal it line for line.
        EXPECT_EQ(step.records, fresh.summary().records) << step.what;
        EXPECT_EQ(summary_text(fresh.summary()), summary_text(incremental.summary())) << step.what;
    }
}

}  // namespace

// The statistics store, on each backend: what it keeps under its bounds, oldest
// dropped first, and batches kept once.
#include <gtest/gtest.h>

#include <vector>

#include "server/statistics/statistics_store.h"
#include "support/store_backends.h"

namespace {

struct added {
    int64_t day;
    size_t bytes;  // of record data
};

std::vector<statistics_record> records_of(const std::vector<added>& batch) {
    std::vector<statistics_record> records;
    for (const added& a : batch) records.push_back({0, a.day, std::string(a.bytes, 'r')});
    return records;
}

std::vector<int64_t> kept_sequences(const statistics_store& store) {
    std::vector<int64_t> sequences;
    for (const statistics_record& r : store.read({})) sequences.push_back(r.sequence);
    return sequences;
}

class StatisticsStore : public store_backend_test {};

TEST_P(StatisticsStore, BoundsDropTheOldestFirst) {
    const int64_t today = 20000;
    const struct {
        const char* what;
        statistics_bounds bounds;
        std::vector<std::vector<added>> batches;
        std::vector<int64_t> kept;  // sequences, in order
    } cases[] = {
        {"within every bound", {90, 10, 1000}, {{{today, 10}, {today, 10}}, {{today, 10}}}, {1, 2, 3}},
        {"days before the retention",
         {3, 10, 1000},
         {{{today - 3, 10}, {today - 2, 10}, {today, 10}}, {{today, 10}}},
         {2, 3, 4}},
        {"more records than the bound",
         {90, 3, 1000},
         {{{today, 10}, {today, 10}}, {{today, 10}, {today, 10}, {today, 10}}},
         {3, 4, 5}},
        // 25 + 25 + 40 + 40 = 130 bytes: the first two must go for 80 <= 100.
        {"more bytes than the bound", {90, 10, 100}, {{{today, 25}, {today, 25}, {today, 40}}, {{today, 40}}}, {3, 4}},
        {"a batch larger than the bound", {90, 2, 1000}, {{{today, 1}, {today, 1}, {today, 1}, {today, 1}}}, {3, 4}},
    };
    for (const auto& c : cases) {
        test_stores stores = fresh_stores();
        std::unique_ptr<statistics_store> store = stores.statistics(c.bounds);
        for (const auto& batch : c.batches) store->append(records_of(batch), today);
        EXPECT_EQ(c.kept, kept_sequences(*store)) << c.what;
        statistics_extent extent = store->extent();
        EXPECT_EQ(c.kept.size(), extent.records) << c.what;
        EXPECT_LE(extent.bytes, c.bounds.max_bytes) << c.what;
    }
}

TEST_P(StatisticsStore, PruneDropsWhatGrewTooOldAndSequencesAreNeverReused) {
    test_stores stores = fresh_stores();
    const int64_t today = 20000;
    std::unique_ptr<statistics_store> store = stores.statistics({2, 10, 1000});
    store->append(records_of({{today, 5}, {today + 1, 5}}), today + 1);
    store->prune(today + 2);  // the first day is now beyond the two days kept
    EXPECT_EQ(std::vector<int64_t>{2}, kept_sequences(*store));
    store->prune(today + 3);
    EXPECT_EQ(0u, store->extent().records);
    store->append(records_of({{today + 3, 5}}), today + 3);
    EXPECT_EQ(std::vector<int64_t>{3}, kept_sequences(*store));

    // A second object on the same database (another thread's) sees the committed records.
    std::unique_ptr<statistics_store> reader = stores.statistics();
    std::vector<statistics_record> records = reader->read({});
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(today + 3, records[0].day);
    EXPECT_EQ("rrrrr", records[0].data);
}

TEST_P(StatisticsStore, ReadsBySelection) {
    test_stores stores = fresh_stores();
    std::unique_ptr<statistics_store> store = stores.statistics();
    store->append(records_of({{100, 1}, {101, 1}, {100, 1}, {101, 1}, {101, 1}}), 101);
    auto sequences = [&](statistics_selection selection) {
        std::vector<int64_t> result;
        for (const statistics_record& r : store->read(selection)) result.push_back(r.sequence);
        return result;
    };
    statistics_selection after_two;
    after_two.after_sequence = 2;
    EXPECT_EQ((std::vector<int64_t>{3, 4, 5}), sequences(after_two));
    statistics_selection day_101_up_to_4;
    day_101_up_to_4.day = 101;
    day_101_up_to_4.up_to_sequence = 4;
    EXPECT_EQ((std::vector<int64_t>{2, 4}), sequences(day_101_up_to_4));
    statistics_selection two;
    two.limit = 2;
    EXPECT_EQ((std::vector<int64_t>{1, 2}), sequences(two));
    statistics_extent extent = store->extent();
    EXPECT_EQ(1, extent.first_sequence);
    EXPECT_EQ(5, extent.last_sequence);
    EXPECT_EQ(5u, extent.bytes);
}

TEST_P(StatisticsStore, ABatchIsKeptOnceWhateverItsRetries) {
    test_stores stores = fresh_stores();
    const int64_t today = 20000;
    std::unique_ptr<statistics_store> store = stores.statistics({2, 100, 100000});
    EXPECT_TRUE(store->append_once("node-a-1", records_of({{today, 3}, {today, 4}}), today));
    // The same batch again (its commit's outcome was unknown to the writer): nothing added.
    EXPECT_FALSE(store->append_once("node-a-1", records_of({{today, 3}, {today, 4}}), today));
    EXPECT_FALSE(stores.statistics()->append_once("node-a-1", records_of({{today, 3}}), today));
    // Another node's batch with the same counter is another batch.
    EXPECT_TRUE(store->append_once("node-b-1", records_of({{today, 5}}), today));
    EXPECT_EQ((std::vector<int64_t>{1, 2, 3}), kept_sequences(*store));
    EXPECT_EQ(12u, store->extent().bytes);
    // Batch ids go with the records' days: once those are beyond the retention, the id
    // is forgotten too (a retry never comes that late).
    store->prune(today + 2);
    EXPECT_TRUE(store->append_once("node-a-1", records_of({{today + 2, 1}}), today + 2));
    EXPECT_EQ(1u, store->extent().records);
}

INSTANTIATE_TEST_SUITE_P(Backends, StatisticsStore, testing::ValuesIn(all_store_backends()), store_backend_name);

}  // namespace

// The statistics store, on each backend: counts equal to an exact count of what was
// added (retries counted once), label slots as the portable algorithm fills them, each
// day's sample within its own bounds (a flood of one day leaves the others as they
// were), and what each retention drops.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "server/statistics/heavy_hitters.h"
#include "server/statistics/statistics_buckets.h"
#include "server/statistics/statistics_filter.h"
#include "server/statistics/statistics_store.h"
#include "support/recorded_statistics.h"
#include "support/sample_statistics.h"
#include "support/statistics_generator.h"
#include "support/store_backends.h"

namespace {

const int64_t today = 20000;

std::vector<statistics_record> sized(int64_t day, size_t count, size_t bytes) {
    return std::vector<statistics_record>(count, {0, day, std::string(bytes, 'r')});
}

std::vector<int64_t> kept_sequences(const statistics_store& store) {
    std::vector<int64_t> sequences;
    for (const statistics_record& r : store.read({})) sequences.push_back(r.sequence);
    return sequences;
}

std::vector<std::string> recorded_records() {
    std::vector<std::string> records;
    for (const JSONValuePtr& s : recorded_statistics()) records.push_back(*keep_statistics(*s).record);
    return records;
}

// The page's numbers as text: records, days, every distribution's buckets.
std::string counts_text(const statistics_tally& tally, const std::vector<statistics_day>& days, size_t shown = 12) {
    std::string text = "records " + std::to_string(tally.records()) + "\n";
    for (const statistics_day& d : days)
        text += "day " + std::to_string(d.day) + ": " + std::to_string(d.records) + "\n";
    for (const statistics_distribution& d : tally.distributions(shown)) {
        text += d.key + " (" + std::to_string(d.reported) + ")";
        for (const statistics_bucket& b : d.buckets) text += " " + b.label + "=" + std::to_string(b.count);
        text += "\n";
    }
    return text;
}

std::string stored_counts(const statistics_store& store, int64_t first_day = 0, size_t shown = 12) {
    std::vector<statistics_day> days;
    statistics_tally tally = store.counts(first_day, days);
    return counts_text(tally, days, shown);
}

// The recorder counts a record from the members the filter found while keeping it,
// other callers from the kept value or from its text: all must count alike.
TEST(StatisticsLabels, FromTheKeptMembersAsFromTheValueAndTheText) {
    std::vector<JSONValuePtr> objects = recorded_statistics();
    objects.push_back(sample_statistics());
    statistics_generator generator(17);
    for (int i = 0; i < 300; ++i) objects.push_back(generator.next(0));
    for (const JSONValuePtr& s : objects) {
        kept_statistics kept = keep_statistics(*s);
        ASSERT_TRUE(kept.record && kept.value);
        statistics_tally from_members, from_value, from_text;
        from_members.add_labels(classify_record(kept.members));
        from_value.add_labels(classify_record(*kept.value));
        from_text.add_record(*kept.record);
        EXPECT_EQ(counts_text(from_text, {}), counts_text(from_members, {})) << *kept.record;
        EXPECT_EQ(counts_text(from_text, {}), counts_text(from_value, {})) << *kept.record;
        EXPECT_NE(0u, classify_record(kept.members).reported) << *kept.record;
    }
}

class StatisticsStore : public store_backend_test {};

TEST_P(StatisticsStore, CountsEqualAnExactCountAndRetriesCountOnce) {
    test_stores stores = fresh_stores();
    std::unique_ptr<statistics_store> store = stores.statistics();
    const std::vector<std::string> recorded = recorded_records();
    statistics_tally exact;
    std::vector<statistics_day> days = {{today - 1, 0}, {today, 0}};
    // Batches of varied size over two days, one of them across midnight, each sent twice
    // (a retry after a commit whose outcome was unknown).
    for (int batch = 0; batch < 6; ++batch) {
        std::vector<statistics_record> records;
        for (size_t i = 0; i < 3 + static_cast<size_t>(batch) * 2; ++i) {
            int64_t day = batch < 3 || (batch == 3 && i % 2) ? today - 1 : today;
            const std::string& data = recorded[(batch * 7 + i) % recorded.size()];
            records.push_back({0, day, data});
            exact.add_record(data);
            ++days[day == today ? 1 : 0].records;
        }
        const std::string id = "node-" + std::to_string(batch);
        EXPECT_TRUE(store->append_once(id, records, today)) << batch;
        EXPECT_FALSE(stores.statistics()->append_once(id, records, today)) << batch;
    }
    EXPECT_EQ(counts_text(exact, days), stored_counts(*store));
    // Only the days asked for.
    statistics_tally today_only;
    for (const statistics_record& r : store->read({}))
        if (r.day == today) today_only.add_record(r.data);
    EXPECT_EQ(counts_text(today_only, {days[1]}), stored_counts(*store, today));
}

TEST_P(StatisticsStore, LabelSlotsAreFilledAsTheAlgorithmFillsThem) {
    test_stores stores = fresh_stores();
    statistics_bounds bounds;
    bounds.label_slots = 3;
    std::unique_ptr<statistics_store> store = stores.statistics(bounds);
    auto with_screen = [](const std::string& size) { return R"({"hw":{"pss":")" + size + R"("}})"; };
    // Rare sizes first, then a frequent one late in the day, in batches.
    const std::vector<std::vector<std::pair<std::string, int>>> batches = {
        {{"800x600", 1}, {"640x480", 1}, {"1024x768", 2}},
        {{"1280x1024", 1}, {"1366x768", 1}},
        {{"1920x1080", 9}, {"800x600", 1}},
        {{"bad", 2}, {"1920x1080", 3}},  // "bad" counts as "other", without a slot
    };
    heavy_hitters expected(bounds.label_slots);
    uint64_t reported = 0;
    for (const auto& batch : batches) {
        std::vector<statistics_record> records;
        std::map<std::string, uint64_t> labels;
        for (const auto& [size, n] : batch) {
            for (int i = 0; i < n; ++i) records.push_back({0, today, with_screen(size)});
            if (size != "bad") labels[size] += static_cast<uint64_t>(n);
            reported += static_cast<uint64_t>(n);
        }
        store->append(records, today);
        expected.add_all(labels);
    }
    std::string text = "screenSize (" + std::to_string(reported) + ")";
    std::vector<std::pair<std::string, uint64_t>> shown;
    uint64_t counted = 0;
    for (const auto& [label, s] : expected.slots()) shown.push_back({label, s.count - s.error});
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [label, n] : shown) text += " " + label + "=" + std::to_string(n), counted += n;
    text += " other=" + std::to_string(reported - counted) + "\n";
    EXPECT_NE(std::string::npos, stored_counts(*store).find(text)) << text << stored_counts(*store);
    // The late frequent size is shown first, with its exact count (it took its slot with
    // an error of 2, which the page does not show).
    EXPECT_NE(std::string::npos, text.find("(21) 1920x1080=12 ")) << text;
}

TEST_P(StatisticsStore, EachDaysSampleHasItsOwnBoundsAndAFloodEvictsNoOtherDay) {
    const struct {
        const char* what;
        size_t records_per_day, bytes_per_day;
        size_t flood_records, flood_bytes;  // each
        size_t most_kept;                   // of the flood's day
    } cases[] = {
        {"the record bound", 4, 1 << 20, 60, 10, 4},
        {"the byte bound (maximal records)", 100, 3 * 8000, 60, 8000, 3},
    };
    for (const auto& c : cases) {
        test_stores stores = fresh_stores();
        statistics_bounds bounds;
        bounds.sample_records_per_day = c.records_per_day;
        bounds.sample_bytes_per_day = c.bytes_per_day;
        std::unique_ptr<statistics_store> store = stores.statistics(bounds);
        const std::vector<std::string> recorded = recorded_records();
        std::vector<statistics_record> earlier_days;
        for (size_t i = 0; i < recorded.size(); ++i)
            earlier_days.push_back({0, today - 2 + int64_t(i % 2), recorded[i]});
        store->append(earlier_days, today - 1);
        const std::vector<statistics_record> before = store->read({});
        std::vector<statistics_day> days_before;
        statistics_tally tally_before = store->counts(0, days_before);
        for (size_t i = 0; i < c.flood_records; i += 10) store->append(sized(today, 10, c.flood_bytes), today);

        std::vector<statistics_record> earlier;
        for (const statistics_record& r : store->read({}))
            if (r.day < today) earlier.push_back(r);
        ASSERT_EQ(before.size(), earlier.size()) << c.what;
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(before[i].sequence, earlier[i].sequence) << c.what;
            EXPECT_EQ(before[i].data, earlier[i].data) << c.what;
        }
        std::vector<statistics_day> days;
        store->counts(0, days);
        ASSERT_EQ(3u, days.size()) << c.what;
        EXPECT_EQ(c.flood_records, days[2].records) << c.what;
        std::vector<statistics_day_extent> extents = store->days();
        ASSERT_EQ(3u, extents.size()) << c.what;
        EXPECT_EQ(days_before[0].records, extents[0].sampled) << c.what;
        EXPECT_EQ(days_before[1].records, extents[1].sampled) << c.what;
        EXPECT_EQ(c.most_kept, extents[2].sampled) << c.what;
        EXPECT_LE(extents[2].sample_bytes, c.bytes_per_day) << c.what;
        EXPECT_EQ(c.most_kept, store->read({}).size() - before.size()) << c.what;
        // The earlier days' counts are as they were; the flood (records that report no
        // member) added to its own day only.
        tally_before.add_records(c.flood_records);
        days_before.push_back({today, c.flood_records});
        EXPECT_EQ(counts_text(tally_before, days_before), stored_counts(*store)) << c.what;
    }
}

TEST_P(StatisticsStore, TheSampleIsUniformOverTheDay) {
    // 2000 records in 20 batches, 100 kept: their mean position is near the middle.
    // First come or last come would put it near 50 or 1950 (the mean of a uniform
    // sample has a spread of about 58 here).
    test_stores stores = fresh_stores();
    statistics_bounds bounds;
    bounds.sample_records_per_day = 100;
    std::unique_ptr<statistics_store> store = stores.statistics(bounds);
    for (int batch = 0; batch < 20; ++batch) {
        std::vector<statistics_record> records;
        for (int i = 0; i < 100; ++i) records.push_back({0, today, std::to_string(batch * 100 + i)});
        store->append(records, today);
    }
    std::vector<statistics_record> kept = store->read({});
    ASSERT_EQ(100u, kept.size());
    double mean = 0;
    for (const statistics_record& r : kept) mean += std::stod(r.data) / 100;
    EXPECT_GT(mean, 700);
    EXPECT_LT(mean, 1300);
    EXPECT_EQ(100u, store->days()[0].sampled);
    EXPECT_EQ(2000u, store->days()[0].records);
}

TEST_P(StatisticsStore, SamplesGoAfterTheirDaysAndCountsAfterTheirs) {
    test_stores stores = fresh_stores();
    statistics_bounds bounds;
    bounds.sample_days = 2;
    bounds.count_days = 4;
    std::unique_ptr<statistics_store> store = stores.statistics(bounds);
    store->append(sized(today, 2, 5), today);
    store->append(sized(today + 1, 1, 5), today + 1);
    const struct {
        int64_t day;                    // pruned for
        std::vector<int64_t> sampled;   // per counted day
        std::vector<uint64_t> counted;  // records per counted day
    } steps[] = {
        {today + 1, {2, 1}, {2, 1}},
        {today + 2, {0, 1}, {2, 1}},  // the first day's sample is beyond its 2 days, its count is not
        {today + 3, {0, 0}, {2, 1}},
        {today + 4, {0}, {1}},  // and now its count is
        {today + 5, {}, {}},
    };
    for (const auto& s : steps) {
        store->prune(s.day);
        std::vector<int64_t> sampled;
        std::vector<uint64_t> counted;
        for (const statistics_day_extent& d : store->days()) {
            sampled.push_back(static_cast<int64_t>(d.sampled));
            counted.push_back(d.records);
        }
        EXPECT_EQ(s.sampled, sampled) << s.day - today;
        EXPECT_EQ(s.counted, counted) << s.day - today;
        uint64_t sample_total = 0;
        for (int64_t n : s.sampled) sample_total += static_cast<uint64_t>(n);
        EXPECT_EQ(sample_total, store->read({}).size()) << s.day - today;
    }
    // Sequences are never reused, and another object on the database sees the records.
    store->append(sized(today + 5, 1, 5), today + 5);
    EXPECT_EQ(std::vector<int64_t>{4}, kept_sequences(*stores.statistics()));
}

TEST_P(StatisticsStore, ReadsBySelection) {
    test_stores stores = fresh_stores();
    std::unique_ptr<statistics_store> store = stores.statistics();
    store->append({{0, 100, "a"}, {0, 101, "b"}, {0, 100, "c"}, {0, 101, "d"}, {0, 101, "e"}}, 101);
    auto sequences = [&](statistics_selection selection) {
        std::vector<int64_t> result;
        for (const statistics_record& r : store->read(selection)) result.push_back(r.sequence);
        return result;
    };
    // Records are inserted a day at a time: day 100's first.
    statistics_selection after_two;
    after_two.after_sequence = 2;
    EXPECT_EQ((std::vector<int64_t>{3, 4, 5}), sequences(after_two));
    statistics_selection day_101_up_to_4;
    day_101_up_to_4.day = 101;
    day_101_up_to_4.up_to_sequence = 4;
    EXPECT_EQ((std::vector<int64_t>{3, 4}), sequences(day_101_up_to_4));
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
    statistics_bounds bounds;
    bounds.sample_days = 2;
    std::unique_ptr<statistics_store> store = stores.statistics(bounds);
    EXPECT_TRUE(store->append_once("node-a-1", sized(today, 2, 3), today));
    // The same batch again (its commit's outcome was unknown to the writer): nothing added.
    EXPECT_FALSE(store->append_once("node-a-1", sized(today, 2, 3), today));
    EXPECT_FALSE(stores.statistics()->append_once("node-a-1", sized(today, 1, 3), today));
    // Another node's batch with the same counter is another batch.
    EXPECT_TRUE(store->append_once("node-b-1", sized(today, 1, 6), today));
    EXPECT_EQ((std::vector<int64_t>{1, 2, 3}), kept_sequences(*store));
    EXPECT_EQ(12u, store->extent().bytes);
    EXPECT_EQ(3u, store->days()[0].records);
    // Batch ids go with their day's sample: once that is beyond its days, the id is
    // forgotten too (a retry never comes that late).
    store->prune(today + 2);
    EXPECT_TRUE(store->append_once("node-a-1", sized(today + 2, 1, 1), today + 2));
    EXPECT_EQ(1u, store->extent().records);
}

INSTANTIATE_TEST_SUITE_P(Backends, StatisticsStore, testing::ValuesIn(all_store_backends()), store_backend_name);

}  // namespace

// The page's numbers against a generator's exact counts: realistic objects with a
// long tail of labels, posted as the client posts them, give on /stats.json exactly
// what the generator counted.
#include <gtest/gtest.h>

#include "protocol/json_writer.h"
#include "server/statistics/statistics_filter.h"
#include "server/statistics/utc_day.h"
#include "support/postgres_cluster.h"
#include "support/statistics_generator.h"
#include "support/statistics_page_check.h"
#include "support/statistics_server.h"
#include "support/statistics_simulation.h"

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size() && i < 40; ++i) text += lines[i] + "\n";
    return text;
}

std::string written(const JSONValue& value) {
    std::string text;
    JSONWrite(value, text);
    return text;
}

TEST(StatisticsScale, PostedChecksGiveTheGeneratorsExactCountsOnStatsJson) {
    statistics_server server;
    statistics_generator generator(17);
    const int checks = 1500;
    for (int i = 0; i < checks; ++i) ASSERT_EQ(server.post_check(generator.next(utc_day_now())), 200);
    std::string page = server.get_after_rebuild("/stats.json");
    page_comparison result = compare_statistics_page(page, generator);
    EXPECT_TRUE(result.differences.empty()) << joined(result.differences);
    // The total, the day, and for 14 distributions their "reported" and every bucket.
    EXPECT_GT(result.compared, 100u);
}

TEST(StatisticsScale, CheckerFindsEveryKindOfWrongNumber) {
    statistics_server server;
    statistics_generator generator(5);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(server.post_check(generator.next(utc_day_now())), 200);
    std::string page = server.get_after_rebuild("/stats.json");
    ASSERT_TRUE(compare_statistics_page(page, generator).differences.empty());

    // A page that lost one record in one place, or shows another label, is caught.
    // (Members are written in byte order: a bucket is {"count":N,"label":...}.)
    struct fault {
        const char* what;
        std::string from, to;
    };
    const fault faults[] = {
        {"total", "\"records\":200,\"retentionDays\"", "\"records\":199,\"retentionDays\""},
        {"day", "\"records\":200}]", "\"records\":201}]"},
        {"bucket", ",\"label\":\"1920x1080\"", "1,\"label\":\"1920x1080\""},
        {"label", "\"label\":\"1920x1080\"", "\"label\":\"1920x1081\""},
        {"reported", "\"reported\":", "\"reported\":9"},
    };
    for (const fault& f : faults) {
        size_t at = page.find(f.from);
        ASSERT_NE(at, std::string::npos) << f.what << "\n" << page;
        std::string changed = page;
        changed.replace(at, f.from.size(), f.to);
        EXPECT_FALSE(compare_statistics_page(changed, generator).differences.empty()) << f.what;
    }
    // A bucket left out.
    size_t label = page.find("\"label\":\"each 2 weeks\"},");
    ASSERT_NE(label, std::string::npos);
    size_t open = page.rfind('{', label);
    std::string without = page;
    without.erase(open, page.find('}', label) + 2 - open);
    EXPECT_FALSE(compare_statistics_page(without, generator).differences.empty());
    // One more record generated but not posted.
    generator.next(utc_day_now());
    EXPECT_FALSE(compare_statistics_page(page, generator).differences.empty());
}

TEST(StatisticsScale, GeneratorIsDeterministicAndEveryObjectIsKept) {
    statistics_generator first(99), second(99), other(100);
    bool differs_from_other_seed = false;
    for (int i = 0; i < 300; ++i) {
        JSONValuePtr a = first.next(20000), b = second.next(20000), c = other.next(20000);
        ASSERT_EQ(written(*a), written(*b));
        differs_from_other_seed |= written(*a) != written(*c);
        kept_statistics kept = keep_statistics(*a);
        EXPECT_TRUE(kept.record) << kept.refusal << "\n" << written(*a);
    }
    EXPECT_TRUE(differs_from_other_seed);
    first.count_day(20001, 1000000);
    second.count_day(20001, 1000000);
    const generated_day& day = first.counts().at(20001);
    EXPECT_EQ(day.records, 1000000u);
    EXPECT_EQ(day.distributions.at("system").labels, second.counts().at(20001).distributions.at("system").labels);
    // A day drawn at once has its buckets adding up to what reports the member, and
    // the weights' shape: most report a 1920x1080 screen.
    for (const std::string& key : {"memory", "monitors", "screenSize", "system"}) {
        uint64_t sum = 0;
        for (const auto& entry : day.distributions.at(key).labels) sum += entry.second;
        EXPECT_EQ(sum, day.distributions.at(key).reported) << key;
    }
    EXPECT_GT(day.distributions.at("screenSize").labels.at("1920x1080"), 300000u);
}

// The benchmark's simulation in small: days of pre-counted records beside their
// samples in PostgreSQL, and the page rebuilt from the counts.
TEST(StatisticsScale, SimulatedDaysInPostgresGiveTheGeneratorsExactCounts) {
    postgres_cluster* cluster = postgres_cluster::shared();
    if (!cluster) GTEST_SKIP() << postgres_cluster::missing_reason();
    simulation_settings settings;
    settings.days = 4;
    settings.records_per_day = 5000;
    settings.bounds.sample_records_per_day = 300;
    settings.rebuilds = 1;
    simulation_result result = simulate_statistics_days(cluster->new_migrated_database(), settings);
    EXPECT_TRUE(result.comparison.differences.empty()) << joined(result.comparison.differences);
    EXPECT_GT(result.comparison.compared, 100u);
    EXPECT_EQ(result.records, 4u * 5000u);
    // Each day keeps its bounded sample, the records that came through the store.
    EXPECT_EQ(result.largest_day_sample, 300u);
    EXPECT_EQ(result.sampled, 4u * 300u);
}

}  // namespace

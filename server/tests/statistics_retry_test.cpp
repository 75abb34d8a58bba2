// The recorder on a real store that goes away: PostgreSQL restarted while records
// arrive, and a commit whose outcome the writer never learns. No record is written
// twice; records are dropped only when the queue is full, and every one is counted.
#include <gtest/gtest.h>

#include <pqxx/pqxx>

#include <algorithm>
#include <set>
#include <thread>

#include "server/statistics/statistics_recorder.h"
#include "server/store/store_errors.h"
#include "server/store/store_readiness.h"
#include "support/postgres_cluster.h"
#include "support/store_backends.h"

namespace {

// Far more than a restart of the test's PostgreSQL takes: a bound, not a speed target.
constexpr std::chrono::seconds written_within{60};

kept_statistics numbered_record(size_t n) { return {"{\"n\":" + std::to_string(n) + "}", ""}; }

// The store's rows: how many, and how many distinct records among them.
std::pair<size_t, size_t> rows_and_distinct(statistics_store& store) {
    std::vector<statistics_record> records = store.read({});
    std::set<std::string> distinct;
    for (const statistics_record& r : records) distinct.insert(r.data);
    return {records.size(), distinct.size()};
}

TEST(StatisticsRetry, PostgresRestartedWhileRecordsArriveLosesAndDuplicatesNothing) {
    postgres_cluster* cluster = postgres_cluster::shared();
    if (!cluster) GTEST_SKIP() << postgres_cluster::missing_reason();
    const struct {
        const char* what;
        size_t capacity;
    } cases[] = {{"a queue that holds what arrives during the restart", 4096}, {"a queue of 16", 16}};
    for (const auto& c : cases) {
        const store_location location = locate_stores(cluster->new_migrated_database());
        statistics_recorder recorder(open_statistics_store(location), c.capacity);
        size_t offered = 0;
        auto offer = [&](size_t count) {
            for (size_t i = 0; i < count; ++i) recorder.offer(numbered_record(offered++));
        };
        // While the store is up, no more at once than the queue holds: nothing dropped.
        auto offer_and_write = [&](size_t count) {
            for (size_t done = 0; done < count; done += c.capacity) {
                offer(std::min(c.capacity, count - done));
                ASSERT_TRUE(recorder.flush_within(written_within)) << c.what;
            }
        };
        offer_and_write(100);
        EXPECT_EQ(100u, recorder.counts().stored) << c.what;

        cluster->stop();
        offer(300);  // never waits, whatever the store does
        statistics_intake while_down = recorder.counts();
        EXPECT_EQ(100u, while_down.stored) << c.what;
        EXPECT_EQ(offered, while_down.stored + while_down.dropped + recorder.queue_depth()) << c.what;
        cluster->start();
        offer_and_write(100);

        statistics_intake done = recorder.counts();
        EXPECT_EQ(0u, done.failed) << c.what;
        EXPECT_EQ(0u, recorder.queue_depth()) << c.what;
        EXPECT_EQ(offered, done.stored + done.dropped) << c.what;
        if (c.capacity >= 300) {
            EXPECT_EQ(0u, done.dropped) << c.what;
        } else {
            // What was queued, and the batch taken before the store failed, survive.
            EXPECT_GE(done.dropped, 300 - 2 * c.capacity) << c.what;
        }
        auto [rows, distinct] = rows_and_distinct(*open_statistics_store(location));
        EXPECT_EQ(done.stored, rows) << c.what;
        EXPECT_EQ(rows, distinct) << c.what << ": a record was written twice";
    }
}

// The real store, except that the first commit's answer is lost on the way back, as
// when the connection drops between COMMIT and its reply.
class answer_lost_store : public statistics_store {
public:
    explicit answer_lost_store(std::unique_ptr<statistics_store> real) : m_real(std::move(real)) {}
    void append(const std::vector<statistics_record>& records, int64_t today) override {
        m_real->append(records, today);
    }
    bool append_once(const std::string& id, const std::vector<statistics_record>& records, int64_t today) override {
        bool added = m_real->append_once(id, records, today);
        if (m_lost++ == 0) throw store_unavailable("connection lost during a commit");
        return added;
    }
    void prune(int64_t today) override { m_real->prune(today); }
    std::vector<statistics_record> read(const statistics_selection& s) const override { return m_real->read(s); }
    statistics_extent extent() const override { return m_real->extent(); }

private:
    std::unique_ptr<statistics_store> m_real;
    int m_lost = 0;
};

class StatisticsRetryBackends : public store_backend_test {};

TEST_P(StatisticsRetryBackends, ABatchWhoseCommitWasNotConfirmedIsWrittenOnce) {
    test_stores stores = fresh_stores();
    statistics_recorder recorder(std::make_unique<answer_lost_store>(stores.statistics()));
    for (size_t i = 0; i < 10; ++i) recorder.offer(numbered_record(i));
    ASSERT_TRUE(recorder.flush_within(written_within));
    statistics_intake counts = recorder.counts();
    EXPECT_EQ(10u, counts.stored);
    EXPECT_EQ(0u, counts.failed);
    auto [rows, distinct] = rows_and_distinct(*stores.statistics());
    EXPECT_EQ(10u, rows);
    EXPECT_EQ(10u, distinct);
}

INSTANTIATE_TEST_SUITE_P(Backends, StatisticsRetryBackends, testing::ValuesIn(all_store_backends()),
                         store_backend_name);

TEST(StatisticsRetry, StopGivesUpOnAStoreThatStaysAwayAndCountsTheLoss) {
    postgres_cluster* cluster = postgres_cluster::shared();
    if (!cluster) GTEST_SKIP() << postgres_cluster::missing_reason();
    const store_location location = locate_stores(cluster->new_migrated_database());
    statistics_recorder recorder(open_statistics_store(location));
    recorder.offer(numbered_record(0));
    ASSERT_TRUE(recorder.flush_within(written_within));
    cluster->stop();
    for (size_t i = 1; i <= 20; ++i) recorder.offer(numbered_record(i));
    auto began = std::chrono::steady_clock::now();
    recorder.stop();
    auto took = std::chrono::steady_clock::now() - began;
    cluster->start();
    statistics_intake counts = recorder.counts();
    EXPECT_EQ(1u, counts.stored);
    EXPECT_EQ(20u, counts.failed);
    EXPECT_EQ(0u, recorder.queue_depth());
    // Bounded: the stop's wait, and one connection attempt begun before it ended.
    EXPECT_LT(took, std::chrono::milliseconds(server_limits::statistics_stop_wait_ms) +
                        std::chrono::seconds(server_limits::postgres_connect_timeout_seconds + 2));
}

TEST(StoreReadiness, FollowsTheDatabase) {
    postgres_cluster* cluster = postgres_cluster::shared();
    if (!cluster) GTEST_SKIP() << postgres_cluster::missing_reason();
    temporary_folder folder;
    EXPECT_EQ(std::nullopt, store_readiness(locate_stores(folder.file("c.db"))).check());

    store_readiness readiness(locate_stores(cluster->new_migrated_database()));
    EXPECT_EQ(std::nullopt, readiness.check());
    cluster->stop();
    // Answers are kept a moment: wait that out, then the probe sees the store gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(server_limits::readiness_cache_ms + 100));
    std::optional<std::string> down = readiness.check();
    cluster->start();
    ASSERT_TRUE(down);
    EXPECT_NE(std::string::npos, down->find("not reachable")) << *down;
    std::this_thread::sleep_for(std::chrono::milliseconds(server_limits::readiness_cache_ms + 100));
    EXPECT_EQ(std::nullopt, readiness.check());
}

}  // namespace

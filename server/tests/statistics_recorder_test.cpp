// The recorder between the request threads and the store: a check never waits for the
// store; what does not fit the queue is dropped and counted; the rest is written.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "server/statistics/statistics_filter.h"
#include "server/statistics/statistics_recorder.h"
#include "support/sample_statistics.h"

namespace {

// A store whose first append waits until released, as a database stuck on a lock
// would; it counts what it was given.
class stuck_store : public statistics_store {
public:
    struct state {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false, released = false;
        size_t appended = 0;
        std::vector<std::string> data;
    };
    explicit stuck_store(state& s) : m_state(s) {}

    void append(const std::vector<statistics_record>& records, int64_t) override {
        std::unique_lock<std::mutex> lock(m_state.mutex);
        m_state.entered = true;
        m_state.changed.notify_all();
        m_state.changed.wait(lock, [&] { return m_state.released; });
        m_state.appended += records.size();
        for (const statistics_record& r : records) m_state.data.push_back(r.data);
    }
    void prune(int64_t) override {}
    std::vector<statistics_record> read(const statistics_selection&) const override { return {}; }
    statistics_extent extent() const override { return {}; }

private:
    state& m_state;
};

// A store that fails every write.
class failing_store : public statistics_store {
public:
    void append(const std::vector<statistics_record>&, int64_t) override { throw std::runtime_error("disk full"); }
    void prune(int64_t) override {}
    std::vector<statistics_record> read(const statistics_selection&) const override { return {}; }
    statistics_extent extent() const override { return {}; }
};

TEST(StatisticsRecorder, FullQueueDropsAndCountsWithoutWaiting) {
    stuck_store::state state;
    const size_t capacity = 4;
    statistics_recorder recorder(std::make_unique<stuck_store>(state), capacity);
    JSONValuePtr statistics = sample_statistics();

    // The writer takes the first record and sticks in the store.
    recorder.offer(keep_statistics(*statistics));
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        state.changed.wait(lock, [&] { return state.entered; });
    }
    // The queue fills; what comes after is dropped. None of these calls waits for the
    // store (it would never return while the store is stuck).
    for (size_t i = 0; i < capacity + 3; ++i) recorder.offer(keep_statistics(*statistics));
    recorder.offer(keep_statistics(*JSONValue::newObject()));  // malformed: refused, not queued
    statistics_intake stuck = recorder.counts();
    EXPECT_EQ(0u, stuck.stored);
    EXPECT_EQ(3u, stuck.dropped);
    EXPECT_EQ(1u, stuck.refused);

    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.released = true;
    }
    state.changed.notify_all();
    recorder.flush();
    statistics_intake done = recorder.counts();
    EXPECT_EQ(1 + capacity, done.stored);
    EXPECT_EQ(3u, done.dropped);
    EXPECT_EQ(1 + capacity, state.appended);
    EXPECT_EQ(0u, done.failed);
}

TEST(StatisticsRecorder, StopWritesWhatIsQueuedAndFailuresAreCounted) {
    stuck_store::state state;
    state.released = true;
    {
        statistics_recorder recorder(std::make_unique<stuck_store>(state));
        for (int i = 0; i < 10; ++i) recorder.offer(keep_statistics(*sample_statistics()));
        recorder.stop();
        EXPECT_EQ(10u, recorder.counts().stored);
        recorder.offer(keep_statistics(*sample_statistics()));  // after stop: dropped
        EXPECT_EQ(1u, recorder.counts().dropped);
    }
    EXPECT_EQ(10u, state.appended);

    statistics_recorder failing(std::make_unique<failing_store>());
    failing.offer(keep_statistics(*sample_statistics()));
    failing.offer(keep_statistics(*sample_statistics()));
    failing.flush();
    EXPECT_EQ(2u, failing.counts().failed);
    EXPECT_EQ(0u, failing.counts().stored);
}

}  // namespace

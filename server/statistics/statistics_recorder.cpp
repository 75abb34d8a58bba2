/*
 * Moves statistics records from request threads to the store through a bounded queue that one
 * writer thread drains. offer() classifies a record and queues it under m_mutex, waking the writer
 * only for the first record or a full batch. write_loop takes up to one batch at a time, first
 * waiting briefly for it to fill unless a stop or flush is pending. write_batch appends the batch
 * under a per-node batch id and retries store_unavailable with doubling pauses. m_queued and
 * m_finished let flush() and flush_within() wait for everything queued before their call. stop()
 * sets a deadline after which unwritten records count as failed.
 */
#include "server/statistics/statistics_recorder.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "server/http/access_log.h"
#include "server/statistics/utc_day.h"
#include "server/store/store_errors.h"

namespace {

// How often an idle writer looks whether a new day has begun, to drop the records
// that have grown too old although nothing new arrived.
constexpr std::chrono::minutes idle_prune_check{10};

// 64 random bits: two nodes, or two runs of one node, never share batch ids.
std::string random_node_id() {
    std::random_device random;
    char text[17];
    // Each call yields an unsigned int, printed as at least eight hex digits; with 32-bit values,
    // the 16 digits and the terminator fill text exactly.
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

}  // namespace

statistics_recorder::statistics_recorder(std::unique_ptr<statistics_store> store, size_t queue_capacity)
    : m_store(std::move(store)), m_capacity(queue_capacity), m_node_id(random_node_id()) {
    m_thread = std::thread([this] { write_loop(); });
}

statistics_recorder::~statistics_recorder() { stop(); }

void statistics_recorder::offer(kept_statistics kept) noexcept {
    try {
        // Nothing was kept, so the record is counted as refused and never queued.
        if (!kept.record) {
            ++m_refused;
            return;
        }
        // Sequence 0 is a placeholder; the store assigns the real one. Labels start empty.
        statistics_record record{0, utc_day_now(), std::move(*kept.record), std::nullopt};
        // Counted here, on the request thread, from the value at hand: the writer then
        // neither parses nor classifies.
        if (kept.value) record.labels = classify_record(kept.members);
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A full or stopping queue drops the record instead of blocking the request thread.
            if (m_stopping || m_queue.size() >= m_capacity) {
                ++m_dropped;
                return;
            }
            m_queue.push_back(std::move(record));
            ++m_queued;
            // The writer waits for a first record, then for a full batch: wake it only
            // then, not for every record.
            wake = m_queue.size() == 1 || m_queue.size() == server_limits::statistics_batch_records;
        }
        if (wake) m_wake.notify_one();
    } catch (...) {
        // Out of memory: the check goes on without its statistics.
        ++m_failed;
    }
}

// Records finish in queue order because the single writer always takes from the front, so
// m_finished reaching the target means all of them are done.
void statistics_recorder::flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Capturing the target means records queued after the call do not extend the wait.
    uint64_t target = m_queued;
    // While m_flushing is nonzero, the writer skips its wait for a fuller batch.
    ++m_flushing;
    m_wake.notify_one();
    m_written.wait(lock, [&] { return m_finished >= target; });
    --m_flushing;
}

bool statistics_recorder::flush_within(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    uint64_t target = m_queued;
    ++m_flushing;
    m_wake.notify_one();
    bool done = m_written.wait_for(lock, limit, [&] { return m_finished >= target; });
    --m_flushing;
    return done;
}

void statistics_recorder::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first stop sets the deadline, so the destructor's second call does not extend
        // it.
        if (!m_stopping)
            m_give_up_at =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(server_limits::statistics_stop_wait_ms);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

statistics_intake statistics_recorder::counts() const {
    return {m_stored.load(), m_refused.load(), m_dropped.load(), m_failed.load()};
}

size_t statistics_recorder::queue_depth() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_writing adds the batch that has left the queue but is still being written or retried.
    return m_queue.size() + m_writing;
}

bool statistics_recorder::pause_before_retry(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // If the stop was already under way, only the deadline shortens the pause. If not, a stop
    // arriving during the pause ends it early for one more try.
    const bool was_stopping = m_stopping;
    if (m_stopping) until = std::min(until, m_give_up_at);
    // A stop ends the pause: one more try at once, then pauses within its wait.
    m_wake.wait_until(lock, until, [&] { return m_stopping != was_stopping; });
    // m_giving_up never resets. From then on write_loop fails the remaining batches without
    // calling the store.
    if (m_stopping && std::chrono::steady_clock::now() >= m_give_up_at) m_giving_up = true;
    return !m_giving_up;
}

void statistics_recorder::write_batch(const std::vector<statistics_record>& batch) {
    // The id has the form node-id, then a dash, then a counter. It stays the same across retries
    // of one batch, so append_once can recognise an earlier try that did commit.
    const std::string id = m_node_id + "-" + std::to_string(++m_batches);
    int pause_ms = server_limits::statistics_retry_first_ms;
    for (;;) {
        try {
            // false: an earlier try of this batch was committed after all; it counts once.
            m_store->append_once(id, batch, utc_day_now());
            m_stored += batch.size();
            // Resumption is logged once, and only after a run of failures.
            if (m_failing) write_event_log("statistics writes resumed", "");
            m_failing = false;
            return;
        } catch (const store_unavailable& e) {
            if (!m_failing) write_event_log("statistics write failed", std::string(e.what()) + "; retrying");
            m_failing = true;
            if (!pause_before_retry(pause_ms)) break;
            // Pauses grow as first, 2×first, 4×first, and so on, capped at
            // statistics_retry_last_ms.
            pause_ms = std::min(pause_ms * 2, server_limits::statistics_retry_last_ms);
        } catch (const std::exception& e) {
            m_failed += batch.size();
            if (!m_failing) write_event_log("statistics write failed", e.what());
            m_failing = true;
            return;
        }
    }
    // This is reached only through the break, when stop's deadline has passed.
    m_failed += batch.size();
    m_lost_at_stop += batch.size();
}

void statistics_recorder::prune_if_new_day() {
    int64_t today = utc_day_now();
    if (today == m_pruned_day) return;
    try {
        m_store->prune(today);
        // The day is recorded only on success, so a failed prune is tried again at the next check.
        m_pruned_day = today;
    } catch (const std::exception& e) {
        write_event_log("statistics pruning failed", e.what());
    }
}

void statistics_recorder::write_loop() {
    pthread_setname_np(pthread_self(), "stats-writer");  // for top -H and the like
    prune_if_new_day();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // With an empty queue, this wakes every ten minutes to check for a new day.
        m_wake.wait_for(lock, idle_prune_check, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) {
            if (m_stopping) {
                if (m_lost_at_stop > 0)
                    write_event_log("statistics lost at stop",
                                    std::to_string(m_lost_at_stop) + " records: the store stayed unreachable");
                // The loop exits only with an empty queue, so everything queued before stop() has
                // been written or counted as failed.
                break;
            }
            lock.unlock();
            prune_if_new_day();
            lock.lock();
            continue;
        }
        // Gathers a batch: the wait ends on a full batch, a stop, a pending flush, or after
        // statistics_batch_wait_ms.
        m_wake.wait_for(lock, std::chrono::milliseconds(server_limits::statistics_batch_wait_ms), [&] {
            return m_stopping || m_flushing > 0 || m_queue.size() >= server_limits::statistics_batch_records;
        });
        // At most one batch is taken; the rest stays queued, and the next pass skips the idle wait
        // because the queue is not empty.
        size_t count = std::min(m_queue.size(), server_limits::statistics_batch_records);
        std::vector<statistics_record> batch(
            std::make_move_iterator(m_queue.begin()),
            std::make_move_iterator(m_queue.begin() + static_cast<std::ptrdiff_t>(count)));
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(count));
        m_writing = count;
        const bool giving_up = m_giving_up;
        lock.unlock();
        // Once stop's wait is over, leftover batches are failed without a store call, so stop()
        // returns soon.
        if (giving_up) {
            m_failed += count;
            m_lost_at_stop += count;
        } else {
            write_batch(batch);
        }
        lock.lock();
        m_writing = 0;
        m_finished += count;
        // notify_all, because several flush callers may be waiting with different targets.
        m_written.notify_all();
    }
}

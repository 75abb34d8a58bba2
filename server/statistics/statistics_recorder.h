// Takes what is kept of the statistics of each answered check (statistics_filter.h)
// from the request threads and writes the records to the store on a thread of its
// own, in batched transactions, so that a check never waits for the database.
//
// Between them sits a bounded queue. When it is full (the store is slower than the
// checks arrive, or stuck), the record is dropped and counted in `dropped`: a check
// is never held up. A batch the store fails to write is counted in `failed` and
// logged once per run of failures; but a batch the store could not reach
// (store_unavailable: PostgreSQL restarting) is tried again with growing pauses while
// new records queue, and each batch carries an id the store keeps with it, so a retry
// after a commit whose outcome was unknown never writes it twice. At stop, the writer
// goes on trying at most server_limits::statistics_stop_wait_ms; what is unwritten
// then counts as failed and is logged.
//
// Every record offered ends in exactly one count (stored, refused, dropped, failed),
// or is still waiting (queue_depth()).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/server_limits.h"
#include "server/statistics/statistics_filter.h"
#include "server/statistics/statistics_intake.h"
#include "server/statistics/statistics_store.h"

class statistics_recorder {
public:
    // Starts the writer thread, which owns `store` from then on.
    explicit statistics_recorder(std::unique_ptr<statistics_store> store,
                                 size_t queue_capacity = server_limits::statistics_queue_records);
    ~statistics_recorder();
    statistics_recorder(const statistics_recorder&) = delete;
    statistics_recorder& operator=(const statistics_recorder&) = delete;

    // Any thread. Queues the record, dated today, or counts its refusal; never waits
    // for the store and never throws.
    void offer(kept_statistics kept) noexcept;
    // Waits until every record queued before the call has been written or has failed.
    void flush();
    // As flush(), for at most `limit` (a store that stays away keeps the writer
    // retrying); answers whether they were.
    bool flush_within(std::chrono::milliseconds limit);
    // Writes what is queued, then ends the writer thread. Later offers are dropped.
    void stop();

    // Any thread.
    statistics_intake counts() const;
    // Any thread: records waiting to be written, the batch being written or retried
    // included.
    size_t queue_depth() const;

private:
    void write_loop();
    void write_batch(const std::vector<statistics_record>& batch);
    // Writer thread: waits before a retry; answers false when a stop's wait is over.
    bool pause_before_retry(int ms);
    void prune_if_new_day();

    std::unique_ptr<statistics_store> m_store;  // the writer thread's alone
    const size_t m_capacity;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;     // records queued, or stop
    std::condition_variable m_written;  // a batch finished
    std::deque<statistics_record> m_queue;
    uint64_t m_queued = 0;    // records ever queued
    uint64_t m_finished = 0;  // of these, written or failed
    size_t m_writing = 0;     // records taken from the queue, not yet finished
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_give_up_at;  // when stopping: the end of the wait
    bool m_giving_up = false;                            // stop's wait is over: fail what is left
    size_t m_flushing = 0;                               // callers waiting in flush(): no waiting for a fuller batch

    std::atomic<uint64_t> m_stored{0}, m_refused{0}, m_dropped{0}, m_failed{0};
    // Writer thread only.
    bool m_failing = false;       // the last batch failed
    int64_t m_pruned_day = -1;    // the day of the last pruning without new records
    const std::string m_node_id;  // random, for batch ids unique across nodes and runs
    uint64_t m_batches = 0;
    uint64_t m_lost_at_stop = 0;  // failed because stop's wait was over
    std::thread m_thread;
};

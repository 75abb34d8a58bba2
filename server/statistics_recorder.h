// Takes what is kept of the statistics of each answered check (statistics_filter.h)
// from the request threads and writes the records to the store on a thread of its
// own, in batched transactions, so that a check never waits for the database.
//
// Between them sits a bounded queue. When it is full (the store is slower than the
// checks arrive, or stuck), the record is dropped and counted in `dropped`: a check
// is never held up. A batch the store fails to write is counted in `failed` and
// logged once per run of failures.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "server_limits.h"
#include "statistics_filter.h"
#include "statistics_intake.h"
#include "statistics_store.h"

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
    // Writes what is queued, then ends the writer thread. Later offers are dropped.
    void stop();

    statistics_intake counts() const;
    // Records queued and not yet taken by the writer. Any thread.
    size_t queue_depth() const;

private:
    void write_loop();
    void write_batch(const std::vector<statistics_record>& batch);
    void prune_if_new_day();

    std::unique_ptr<statistics_store> m_store;  // the writer thread's alone
    const size_t m_capacity;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;     // records queued, or stop
    std::condition_variable m_written;  // a batch finished
    std::deque<statistics_record> m_queue;
    uint64_t m_queued = 0;    // records ever queued
    uint64_t m_finished = 0;  // of these, written or failed
    bool m_stopping = false;
    size_t m_flushing = 0;  // callers waiting in flush(): no waiting for a fuller batch

    std::atomic<uint64_t> m_stored{0}, m_refused{0}, m_dropped{0}, m_failed{0};
    // Writer thread only.
    bool m_failing = false;     // the last batch failed
    int64_t m_pruned_day = -1;  // the day of the last pruning without new records
    std::thread m_thread;
};

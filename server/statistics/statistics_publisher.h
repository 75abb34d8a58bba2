// Keeps the public statistics page and its JSON built: a background thread reads the
// store's counts of the page's days and renders both at most every refresh interval,
// and the HTTP handlers serve the last pages built. A check never waits for this, and
// a page request costs no more than sending a string.
#pragma once

#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/server_limits.h"
#include "server/statistics/statistics_intake.h"
#include "server/statistics/statistics_store.h"

struct statistics_pages {
    std::string html;
    std::string json;
};

class statistics_publisher {
public:
    // `reader`: a store object of this publisher's own. `intake` is asked for the
    // recorder's counts at each rebuild (any thread). The page covers `page_days`;
    // `count_days` is how long the store keeps counts (the page says so).
    statistics_publisher(std::unique_ptr<statistics_store> reader, std::function<statistics_intake()> intake,
                         std::time_t refresh_seconds = server_limits::statistics_page_refresh_seconds,
                         int64_t page_days = server_limits::statistics_page_days,
                         int64_t count_days = server_limits::statistics_count_days);
    ~statistics_publisher();
    statistics_publisher(const statistics_publisher&) = delete;
    statistics_publisher& operator=(const statistics_publisher&) = delete;

    // Starts the background thread: a rebuild at once, then one per refresh interval.
    void start();
    // Ends the background thread. Idempotent.
    void stop();
    // Rebuilds now on the calling thread (tests; the background thread is not started
    // then). A store failure is logged and the previous pages stay.
    void rebuild();

    // The last pages built (an empty summary before the first rebuild). Any thread.
    std::shared_ptr<const statistics_pages> pages() const;

private:
    void publish(const statistics_summary& summary);
    void refresh_loop();

    std::unique_ptr<statistics_store> m_reader;
    std::function<statistics_intake()> m_intake;
    const std::time_t m_refresh_seconds;
    const int64_t m_page_days;
    const int64_t m_count_days;

    std::shared_ptr<const statistics_pages> m_pages;  // read and replaced with the atomic shared_ptr functions

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

// Keeps a node's catalogue current when it lives in PostgreSQL: a connection of its
// own LISTENs on catalogue_changed_channel, on a thread of its own, and calls back on
// each announced change. When PostgreSQL goes away it connects again after a pause
// (server_limits.h: doubling up to catalogue_listen_retry_last_ms), and calls back
// once after every connection, since a change may have been announced while nobody
// listened. So a committed change is served within moments while PostgreSQL is
// reachable, and at the latest on the reconnection after it comes back.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class catalogue_listener {
public:
    // Starts the thread. `changed` runs on it, with why ("connected", "announced"),
    // and must not throw.
    catalogue_listener(std::string uri, std::function<void(const char* why)> changed);
    ~catalogue_listener();
    catalogue_listener(const catalogue_listener&) = delete;
    catalogue_listener& operator=(const catalogue_listener&) = delete;

    // Ends the thread (within about a listen slice, or a connect timeout while
    // connecting). Idempotent; any thread but the listener's.
    void stop();

private:
    void listen_loop();
    void listen_once(bool& lost, int& wait_ms);
    bool stopping();
    // Waits `ms` or until stop(); answers false when stopping.
    bool pause(int ms);

    const std::string m_uri;
    const std::function<void(const char*)> m_changed;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

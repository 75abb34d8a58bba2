/*
 * Keeps a PostgreSQL LISTEN open on a thread of its own and passes each catalogue change to a
 * callback. The thread runs listen_loop, which calls listen_once over and over; listen_once
 * connects, subscribes, calls back once, then waits in slices until stop is asked. When a
 * connection fails, the loop logs the first failure of the outage and pauses with a doubling wait.
 * stop sets a flag under the mutex, wakes any pause and joins the thread.
 */
#include "server/catalogue/catalogue_listener.h"

#include <pthread.h>

#include <pqxx/pqxx>

#include <algorithm>
#include <chrono>

#include "server/catalogue/catalogue_store.h"
#include "server/http/access_log.h"
#include "server/server_limits.h"
#include "server/store/postgres_link.h"

namespace {

// The receiver only raises a flag; listen_once runs the callback after the wait returns, outside
// the library's notification handling.
class change_receiver : public pqxx::notification_receiver {
public:
    change_receiver(pqxx::connection_base& connection, bool& heard)
        : pqxx::notification_receiver(connection, catalogue_changed_channel), m_heard(heard) {}
    void operator()(const std::string&, int) override { m_heard = true; }

private:
    bool& m_heard;
};

}  // namespace

catalogue_listener::catalogue_listener(std::string uri, std::function<void(const char*)> changed)
    : m_uri(std::move(uri)), m_changed(std::move(changed)) {
    // The thread starts in the body, after every member is initialised, since it reads them at
    // once.
    m_thread = std::thread([this] { listen_loop(); });
}

// Destroying the listener stops and joins the thread first.
catalogue_listener::~catalogue_listener() { stop(); }

void catalogue_listener::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // After the first join the thread is no longer joinable, so a second stop() only sets the flag
    // again.
    if (m_thread.joinable()) m_thread.join();
}

bool catalogue_listener::stopping() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopping;
}

bool catalogue_listener::pause(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for with a predicate returns true when m_stopping became true, so pause answers true
    // only when the full wait went by.
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_stopping; });
}

void catalogue_listener::listen_once(bool& lost, int& wait_ms) {
    std::unique_ptr<postgres_connection_holder> holder =
        connect_postgres(m_uri, server_limits::postgres_connect_timeout_seconds);
    bool heard = false;
    // heard is a local of this call, and the receiver that points to it dies in the same scope.
    change_receiver receiver(holder->connection, heard);  // LISTEN
    write_event_log("catalogue listener connected", lost ? "after a lost connection" : "");
    // The outage state and the backoff reset only once the connection and LISTEN have succeeded.
    lost = false;
    wait_ms = server_limits::catalogue_listen_retry_first_ms;
    m_changed("listener connected");
    while (!stopping()) {
        // The timeout is given in seconds plus microseconds; the slice bounds how long stop()
        // waits for this loop.
        holder->connection.await_notification(0, server_limits::catalogue_listen_slice_ms * 1000L);
        if (heard) {
            heard = false;
            m_changed("change announced");
        }
    }
}

void catalogue_listener::listen_loop() {
    pthread_setname_np(pthread_self(), "catalogue-listen");
    int wait_ms = server_limits::catalogue_listen_retry_first_ms;
    bool lost = false;
    while (!stopping()) {
        try {
            listen_once(lost, wait_ms);
        } catch (const std::exception& e) {
            // Only the first failure of an outage is logged, so repeated failed reconnects add
            // nothing to the log.
            if (!lost) write_event_log("catalogue listener disconnected", e.what());
            lost = true;
            if (!pause(wait_ms)) return;
            // The wait doubles after each failed attempt until it reaches
            // catalogue_listen_retry_last_ms.
            wait_ms = std::min(wait_ms * 2, server_limits::catalogue_listen_retry_last_ms);
        }
    }
}

// The update server's HTTP side (the paths and refusals are in http_routes.h): a few
// threads, each running an event loop that reads and writes its connections
// asynchronously, so slow clients cost sockets, never threads. A whole request must
// arrive within a deadline, answers must be taken within a write deadline, idle
// connections close after the keep-alive time, and connections are capped in total and
// per peer address (all in server_limits.h). One access log line per request
// (access_log.h). With statistics: the "s" of each check answered 200 goes to the
// recorder, and GET /stats and /stats.json serve the publisher's pages.
#pragma once

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/catalogue/catalogue.h"
#include "server/exchange/answer_signer.h"
#include "server/exchange/update_exchange.h"
#include "server/http/connection_caps.h"
#include "server/http/http_routes.h"
#include "server/http/http_session.h"
#include "server/http/server_metrics.h"

class update_http_server {
public:
    update_http_server(std::shared_ptr<const catalogue_index> catalogue, const answer_signer& signer,
                       exchange_settings settings, statistics_endpoints statistics = {});
    ~update_http_server();
    update_http_server(const update_http_server&) = delete;
    update_http_server& operator=(const update_http_server&) = delete;

    // Binds the listening socket (a port in use is an error; the port is never shared);
    // port 0 picks a free port. Answers the port, or -1.
    int bind(const std::string& address, int port);
    // Serves on server_limits::io_threads threads (the caller's among them) until
    // stop(); answers false when serving could not start.
    bool run();
    // Stops accepting, closes idle connections, lets the requests in progress finish,
    // and makes run() return once they have. Safe from any thread.
    void stop();
    bool is_running() const;

    // Answers later requests from `catalogue` (requests in progress keep the old one)
    // and counts a catalogue reload. Any thread.
    void replace_catalogue(std::shared_ptr<const catalogue_index> catalogue);
    // GET /health asks `probe` whether the store is reachable. Any thread.
    void set_readiness_probe(readiness_probe probe);

private:
    void accept();
    void on_accept(boost::system::error_code error, boost::asio::ip::tcp::socket socket);

    // Declared before the event loop: sessions still queued in it when it is destroyed
    // release their places here.
    server_metrics m_metrics;
    connection_caps m_caps;
    session_list m_sessions;
    http_routes m_routes;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_running{false};
    session_context m_context;

    // One event loop per thread: a connection stays on the loop it was accepted to, so
    // its handlers never wait for a hand-over between threads. The acceptor is on the first.
    std::vector<std::unique_ptr<boost::asio::io_context>> m_loops;
    size_t m_next_loop = 0;  // accepting only
    std::mutex m_guard_mutex;
    // Keep the loops running while no connection is open; dropped at stop().
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_guards;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::steady_timer m_accept_retry;  // after running out of file descriptors
};

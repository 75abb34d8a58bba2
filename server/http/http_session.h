// One client connection: reads requests (header and body within one deadline), asks
// the routes for the response, writes it and logs the request; keeps the connection
// for the next request within the keep-alive bounds. Every step is asynchronous on the
// connection's event loop, so a slow peer holds a socket and a buffer, never a thread.
#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/http/connection_caps.h"
#include "server/http/http_routes.h"
#include "server/http/server_metrics.h"

class http_session;

// The sessions alive, so that stop() can close those waiting for a next request.
class session_list {
public:
    // Any thread.
    void add(const std::shared_ptr<http_session>& session);
    void remove(const http_session* session);
    void close_idle();

private:
    std::mutex m_mutex;
    std::unordered_map<const http_session*, std::weak_ptr<http_session>> m_sessions;
};

// What the sessions of one server share; the server owns it and outlives them.
struct session_context {
    const http_routes& routes;
    server_metrics& metrics;
    const connection_caps& caps;
    const std::atomic<bool>& stopping;  // no new requests: close after the one in progress
    session_list& sessions;
};

class http_session : public std::enable_shared_from_this<http_session> {
public:
    // `socket` belongs to one event loop with one thread; `slot` keeps the connection counted.
    http_session(boost::asio::ip::tcp::socket socket, connection_caps::slot slot, session_context& context);
    ~http_session();

    // Starts serving; the session then keeps itself alive until the connection ends.
    void start();
    // Any thread: closes the connection if it waits for a next request.
    void close_if_idle();

private:
    using clock = std::chrono::steady_clock;
    using error_code = boost::system::error_code;

    void wait_for_request();
    void on_first_bytes(error_code error, size_t bytes);
    void read_request();
    void on_header(error_code error, size_t bytes);
    void on_body(error_code error, size_t bytes);
    void on_read_error(error_code error);
    // Logs the request and counts it in the metrics.
    void account(const routed_response& routed);
    void respond(routed_response routed, bool keep_alive);
    void on_written(error_code error, bool keep_alive);
    void close_after_answer();
    void drain(error_code error);

    boost::beast::tcp_stream m_stream;
    connection_caps::slot m_slot;
    session_context& m_context;
    const std::string m_peer;          // address:port, for the log
    const std::string m_peer_address;  // the address alone, for per-client limits

    boost::beast::flat_buffer m_buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
    http_response m_response;
    std::optional<clock::time_point> m_header_done;  // when the request's header was complete
    size_t m_requests = 0;                           // served on this connection
    bool m_idle = false;                             // waiting for the first byte of a request
};

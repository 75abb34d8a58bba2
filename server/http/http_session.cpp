#include "server/http/http_session.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <vector>

#include "server/exchange/request_refusal.h"
#include "server/http/access_log.h"
#include "server/server_limits.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

std::string peer_of(const asio::ip::tcp::socket& socket) {
    boost::system::error_code error;
    asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
    if (error) return "unknown";
    return peer.address().to_string() + ":" + std::to_string(peer.port());
}

// The peer's address alone, an IPv4 peer of an IPv6 socket written as IPv4, so that
// it compares equal to the trusted proxies as the operator lists them.
std::string peer_address_of(const asio::ip::tcp::socket& socket) {
    boost::system::error_code error;
    asio::ip::address address = socket.remote_endpoint(error).address();
    if (error) return "unknown";
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

std::chrono::seconds seconds(time_t count) { return std::chrono::seconds(count); }

}  // namespace

void session_list::add(const std::shared_ptr<http_session>& session) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.emplace(session.get(), session);
}

void session_list::remove(const http_session* session) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.erase(session);
}

void session_list::close_idle() {
    // Called outside the lock: the last reference to a session may be one of these, and
    // its destructor takes the lock to remove itself.
    std::vector<std::shared_ptr<http_session>> alive;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& entry : m_sessions)
            if (std::shared_ptr<http_session> session = entry.second.lock()) alive.push_back(std::move(session));
    }
    for (const auto& session : alive) session->close_if_idle();
}

http_session::http_session(asio::ip::tcp::socket socket, connection_caps::slot slot, session_context& context)
    : m_stream(std::move(socket)),
      m_slot(std::move(slot)),
      m_context(context),
      m_peer(peer_of(m_stream.socket())),
      m_peer_address(peer_address_of(m_stream.socket())) {}

http_session::~http_session() { m_context.sessions.remove(this); }

void http_session::start() {
    m_context.sessions.add(shared_from_this());
    asio::dispatch(m_stream.get_executor(),
                   beast::bind_front_handler(&http_session::wait_for_request, shared_from_this()));
}

void http_session::close_if_idle() {
    asio::post(m_stream.get_executor(), [self = shared_from_this()] {
        if (self->m_idle) self->m_stream.cancel();
    });
}

void http_session::wait_for_request() {
    if (m_buffer.size() > 0) return read_request();  // the next request is already here (pipelined)
    // A stop after this check cancels the read below: close_if_idle() runs on this
    // loop after this handler.
    if (m_context.stopping) return;
    m_idle = true;
    m_stream.expires_after(seconds(server_limits::keep_alive_timeout_seconds));
    m_stream.async_read_some(m_buffer.prepare(4096),
                             beast::bind_front_handler(&http_session::on_first_bytes, shared_from_this()));
}

void http_session::on_first_bytes(error_code error, size_t bytes) {
    m_idle = false;
    if (error) return;  // idle too long, closed by the peer, or stopping: end quietly
    m_buffer.commit(bytes);
    read_request();
}

void http_session::read_request() {
    m_parser.emplace();
    m_parser->header_limit(static_cast<std::uint32_t>(server_limits::max_request_header_bytes));
    m_parser->body_limit(server_limits::max_request_body_bytes);
    m_header_done.reset();
    // One deadline for the whole request, header and body, from its first byte.
    m_stream.expires_after(seconds(server_limits::request_deadline_seconds));
    http::async_read_header(m_stream, m_buffer, *m_parser,
                            beast::bind_front_handler(&http_session::on_header, shared_from_this()));
}

void http_session::on_header(error_code error, size_t) {
    if (error) return on_read_error(error);
    m_header_done = clock::now();
    if (std::optional<routed_response> refusal = m_context.routes.refuse_before_body(m_parser->get()))
        return respond(std::move(*refusal), false);  // the body stays unread: the connection cannot go on
    if (m_parser->is_done()) return on_body({}, 0);
    http::async_read(m_stream, m_buffer, *m_parser,
                     beast::bind_front_handler(&http_session::on_body, shared_from_this()));
}

void http_session::on_body(error_code error, size_t) {
    if (error) return on_read_error(error);
    const http_request& request = m_parser->get();
    respond(m_context.routes.answer(request, m_peer_address, m_context.caps.open(), m_context.stopping),
            request.keep_alive());
}

void http_session::on_read_error(error_code error) {
    // The stream has closed the socket at the deadline: the cut is logged and counted
    // as a 408, with nobody left to send it to.
    if (error == beast::error::timeout)
        return account(refused(
            http_status::request_timeout,
            "the request did not arrive within " + std::to_string(server_limits::request_deadline_seconds) + " s",
            refusal_kind::deadline));
    if (error == http::error::header_limit)
        return respond(
            refused(http_status::header_fields_too_large,
                    "the header is larger than " + std::to_string(server_limits::max_request_header_bytes) + " bytes",
                    refusal_kind::header_too_large),
            false);
    if (error == http::error::body_limit)
        return respond(
            refused(http_status::payload_too_large,
                    "the body is larger than " + std::to_string(server_limits::max_request_body_bytes) + " bytes",
                    refusal_kind::body_too_large),
            false);
    // The peer went away, or the server closed the socket: nobody to answer.
    if (error == http::error::end_of_stream || error == http::error::partial_message ||
        error.category() != http::make_error_code(http::error::bad_method).category())
        return;
    respond(refused(http_status::bad_request, "malformed HTTP request", refusal_kind::malformed_http), false);
}

void http_session::account(const routed_response& routed) {
    const http_request& request = m_parser->get();
    double duration_ms = -1;
    if (m_header_done) duration_ms = std::chrono::duration<double, std::milli>(clock::now() - *m_header_done).count();
    if (routed.check) m_context.metrics.count_check(routed.response.result_int(), duration_ms / 1000);
    if (routed.refusal) m_context.metrics.count_refusal(*routed.refusal);

    access_record record;
    record.peer = m_peer;
    if (m_parser->is_header_done() || !request.target().empty()) {
        record.method = std::string(request.method_string());
        record.path = request_path(request.target());
    }
    record.status = static_cast<int>(routed.response.result_int());
    record.components = routed.components;
    record.duration_ms = duration_ms;
    record.reason = routed.reason;
    write_access_log(record);
}

void http_session::respond(routed_response routed, bool keep_alive) {
    account(routed);
    bool head = m_parser->get().method() == http::verb::head;
    keep_alive = keep_alive && ++m_requests < server_limits::keep_alive_max_requests && !m_context.stopping;
    m_response = std::move(routed.response);
    m_response.keep_alive(keep_alive);
    if (head) {  // the header says what GET would send; no body follows
        size_t length = m_response.body().size();
        m_response.body().clear();
        m_response.content_length(length);
    }
    m_stream.expires_after(seconds(server_limits::write_timeout_seconds));
    http::async_write(m_stream, m_response, [self = shared_from_this(), keep_alive](error_code error, size_t) {
        self->on_written(error, keep_alive);
    });
}

void http_session::on_written(error_code error, bool keep_alive) {
    if (error) return;
    if (keep_alive) return wait_for_request();
    close_after_answer();
}

// Closing a socket with unread input makes the kernel send a reset, which can destroy
// the answer before the peer has read it. So: end our side, then read and discard
// what the peer still sends, for a bounded time, until it closes too.
void http_session::close_after_answer() {
    error_code ignored;
    m_stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    m_stream.expires_after(seconds(server_limits::close_linger_seconds));
    drain({});
}

void http_session::drain(error_code error) {
    if (error) return;
    m_buffer.clear();
    m_stream.async_read_some(m_buffer.prepare(4096),
                             [self = shared_from_this()](error_code e, size_t) { self->drain(e); });
}

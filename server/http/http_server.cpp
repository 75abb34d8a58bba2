#include "server/http/http_server.h"

#include <boost/asio/post.hpp>
#include <thread>
#include <vector>

#include "server/server_limits.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

std::vector<std::unique_ptr<asio::io_context>> make_loops() {
    std::vector<std::unique_ptr<asio::io_context>> loops;
    for (size_t i = 0; i < server_limits::io_threads; ++i) loops.push_back(std::make_unique<asio::io_context>(1));
    return loops;
}

}  // namespace

update_http_server::update_http_server(std::shared_ptr<const catalogue_index> catalogue, const answer_signer& signer,
                                       exchange_settings settings, statistics_endpoints statistics)
    : m_caps(server_limits::max_connections, server_limits::max_connections_per_address),
      m_routes(std::move(catalogue), signer, std::move(settings), std::move(statistics), m_metrics),
      m_context{m_routes, m_metrics, m_caps, m_stopping, m_sessions},
      m_loops(make_loops()),
      m_acceptor(*m_loops.front()),
      m_accept_retry(*m_loops.front()) {}

update_http_server::~update_http_server() { stop(); }

void update_http_server::replace_catalogue(std::shared_ptr<const catalogue_index> catalogue) {
    m_routes.replace_catalogue(std::move(catalogue));
    m_metrics.count_catalogue_reload();
}

void update_http_server::set_readiness_probe(readiness_probe probe) { m_routes.set_readiness_probe(std::move(probe)); }

int update_http_server::bind(const std::string& address, int port) {
    boost::system::error_code error;
    tcp::resolver resolver(*m_loops.front());
    auto endpoints = resolver.resolve(address, std::to_string(port), tcp::resolver::passive, error);
    if (error || endpoints.empty()) return -1;
    tcp::endpoint endpoint = endpoints.begin()->endpoint();
    m_acceptor.open(endpoint.protocol(), error);
    // SO_REUSEADDR only, so that a restart need not wait for old connections to time
    // out; never SO_REUSEPORT, which would let a second server share the port silently.
    if (!error) m_acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) m_acceptor.bind(endpoint, error);
    if (!error) m_acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        m_acceptor.close(error);
        return -1;
    }
    return m_acceptor.local_endpoint().port();
}

bool update_http_server::run() {
    if (!m_acceptor.is_open()) return false;
    {
        std::lock_guard<std::mutex> lock(m_guard_mutex);
        if (m_stopping) return true;
        for (auto& loop : m_loops) m_guards.push_back(asio::make_work_guard(*loop));
    }
    m_running = true;
    asio::post(m_acceptor.get_executor(), [this] { accept(); });
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < m_loops.size(); ++i) helpers.emplace_back([this, i] { m_loops[i]->run(); });
    m_loops.front()->run();
    for (std::thread& helper : helpers) helper.join();
    m_running = false;
    return true;
}

void update_http_server::stop() {
    {
        std::lock_guard<std::mutex> lock(m_guard_mutex);
        m_stopping = true;
        m_guards.clear();  // each loop now ends once its connections have
    }
    asio::post(m_acceptor.get_executor(), [this] {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        m_accept_retry.cancel();
    });
    m_sessions.close_idle();
}

bool update_http_server::is_running() const { return m_running; }

void update_http_server::accept() {
    if (m_stopping || !m_acceptor.is_open()) return;
    // Connections go to the loops in turn; each loop has one thread, so a connection's
    // handlers never run concurrently.
    asio::io_context& loop = *m_loops[m_next_loop++ % m_loops.size()];
    m_acceptor.async_accept(
        loop, [this](boost::system::error_code error, tcp::socket socket) { on_accept(error, std::move(socket)); });
}

void update_http_server::on_accept(boost::system::error_code error, tcp::socket socket) {
    if (error) {
        if (m_stopping || !m_acceptor.is_open()) return;
        // Out of descriptors: the waiting connections stay in the backlog; try again a
        // little later instead of spinning.
        if (error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
            error == asio::error::no_memory) {
            m_accept_retry.expires_after(std::chrono::milliseconds(100));
            m_accept_retry.async_wait([this](boost::system::error_code e) {
                if (!e) accept();
            });
            return;
        }
        return accept();  // the peer gave up before it was accepted, and the like
    }
    boost::system::error_code ignored;
    tcp::endpoint peer = socket.remote_endpoint(ignored);
    connection_caps::admission admission = m_caps.admit(peer.address().to_string());
    if (!admission.admitted) {
        m_metrics.count_refused_connection(admission.refused_by);
        socket.close(ignored);
    } else {
        // Headers and body leave in one write, but answers should not wait for the
        // peer's delayed acknowledgement of an earlier segment either.
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<http_session>(std::move(socket), std::move(*admission.admitted), m_context)->start();
    }
    accept();
}

/*
 * Serves the given catalogue with the development signer from an update_http_server. The server
 * runs on its own thread and listens on a loopback port that the system picks. Tests get clients
 * aimed at that port, and the destructor stops the server and joins the thread.
 */
#include "loopback_server.h"

#include <chrono>
#include <stdexcept>

#include "client_request.h"
#include "test_keys.h"

loopback_server::loopback_server(exchange_settings settings, std::vector<catalogue_entry> entries,
                                 statistics_endpoints statistics)
    : m_server(std::make_shared<const catalogue_index>(std::move(entries)), dev_signer(), std::move(settings),
               std::move(statistics)) {
    // Port 0 lets the system choose the port, and an answer of zero or less means the bind failed.
    m_port = m_server.bind("127.0.0.1", 0);
    if (m_port <= 0) throw std::runtime_error("cannot bind a loopback port");
    m_thread = std::thread([this] { m_server.run(); });
    // Waits at most about five seconds (500 times 10 ms) for run() to report that it is running.
    // It does not throw if the server never does.
    for (int i = 0; i < 500 && !m_server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

loopback_server::~loopback_server() {
    m_server.stop();
    m_thread.join();
}

httplib::Client loopback_server::client() const {
    httplib::Client client("127.0.0.1", m_port);
    client.set_read_timeout(10, 0);
    return client;
}

httplib::Result loopback_server::post_body(const std::string& body) const {
    return client().Post("/au", body, client_content_type().c_str());
}

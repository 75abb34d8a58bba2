// Slow clients against the update-server program on one node, no proxy in front: peers
// that drip a request a byte a second hold no thread and are cut at the request
// deadline, while normal checks alongside answer as fast as ever; and one address
// cannot open more than its share of connections.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <map>
#include <regex>
#include <thread>

#include "server/catalogue/catalogue_json.h"
#include "server/server_limits.h"
#include "support/client_request.h"
#include "support/sample_catalogue.h"
#include "support/server_process.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// A loopback connection from `source` (any 127.x.y.z: Linux routes all of them to the
// loopback), so that tests can play several peer addresses. Closed with the object.
class raw_socket {
public:
    raw_socket(const std::string& source, int port) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                      connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        m_opened = clock_type::now();
    }
    ~raw_socket() { close(m_fd); }
    raw_socket(const raw_socket&) = delete;
    raw_socket& operator=(const raw_socket&) = delete;

    int fd() const { return m_fd; }
    bool connected() const { return m_connected; }
    clock_type::time_point opened() const { return m_opened; }
    bool send_text(const std::string& text) {
        return ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // Reads what has arrived; answers false once the server has closed its side.
    bool receive_into(std::string& reply) {
        char buffer[4096];
        for (;;) {
            ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                reply.append(buffer, static_cast<size_t>(n));
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    // Waits up to `seconds` for the server's answer or its close.
    std::string wait_for_reply(double seconds, bool* closed = nullptr) {
        std::string reply;
        auto until = clock_type::now() + std::chrono::duration<double>(seconds);
        bool open = true;
        while (open && clock_type::now() < until && reply.find("\r\n\r\n") == std::string::npos) {
            pollfd p{m_fd, POLLIN, 0};
            poll(&p, 1, 20);
            open = receive_into(reply);
        }
        if (closed) *closed = !open;
        return reply;
    }

private:
    int m_fd;
    bool m_connected = false;
    clock_type::time_point m_opened;
};

// How each dripping connection ended.
struct drip_end {
    double seconds = -1;  // from its opening to the server's first answer byte or close; -1: never
    std::string reply;
};

// Sends `text` a byte at a time, one byte a second on each connection (the first at
// once), until the server answers or closes every one, or `limit_seconds` pass.
std::vector<drip_end> drip(std::vector<std::unique_ptr<raw_socket>>& sockets, const std::string& text,
                           double limit_seconds) {
    std::vector<drip_end> ends(sockets.size());
    std::vector<size_t> sent(sockets.size(), 0);
    auto start = clock_type::now();
    size_t open = sockets.size();
    while (open > 0 && seconds_since(start) < limit_seconds) {
        std::vector<pollfd> polled;
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (ends[i].seconds >= 0) continue;
            double age = seconds_since(sockets[i]->opened());
            if (sent[i] <= age && sent[i] < text.size()) sockets[i]->send_text(text.substr(sent[i]++, 1));
            polled.push_back({sockets[i]->fd(), POLLIN, 0});
        }
        poll(polled.data(), polled.size(), 20);
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (ends[i].seconds >= 0) continue;
            bool still_open = sockets[i]->receive_into(ends[i].reply);
            if (!still_open || !ends[i].reply.empty()) {
                ends[i].seconds = seconds_since(sockets[i]->opened());
                --open;
            }
        }
    }
    return ends;
}

std::vector<std::unique_ptr<raw_socket>> open_sockets(size_t count, size_t addresses, int port) {
    std::vector<std::unique_ptr<raw_socket>> sockets;
    for (size_t i = 0; i < count; ++i) {
        sockets.push_back(std::make_unique<raw_socket>("127.0.1." + std::to_string(1 + i % addresses), port));
        EXPECT_TRUE(sockets.back()->connected()) << i;
    }
    return sockets;
}

// Every drip is cut at about the deadline: closed, unanswered (the log says 408).
void expect_cut_at_the_deadline(const std::vector<drip_end>& ends) {
    const double deadline = server_limits::request_deadline_seconds;
    for (size_t i = 0; i < ends.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(ends[i].seconds, deadline - 0.5);
        EXPECT_LE(ends[i].seconds, deadline + 3);
        EXPECT_EQ("", ends[i].reply);
    }
}

double metric(const server_process& server, const std::string& series) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_connection_timeout(5, 0);
    httplib::Result result = client.Get("/metrics");
    if (!result) return -1;
    std::smatch m;
    std::regex line("(^|\n)" + std::regex_replace(series, std::regex(R"([{}\\".+])"), R"(\$&)") + " ([0-9.e+]+)\n");
    return std::regex_search(result->body, m, line) ? std::stod(m[2]) : -1;
}

const std::string sample_json = catalogue_to_json(sample_catalogue());

std::string porter_check_body() {
    return client_multipart_body(client_field(
        client_request_text(*client_request_document({{"vel_porter.dll", "Send to Device", "1.1.2"}}, "77", 1))));
}

TEST(SlowClients, HeaderDripsNeitherStarveChecksNorOutliveTheDeadline) {
    server_process server(sample_json);
    // 200 peers from 10 addresses (20 each: the per-address cap is not what is tested).
    std::vector<std::unique_ptr<raw_socket>> drips = open_sockets(200, 10, server.port());
    std::string header = "POST /au HTTP/1.1\r\nHost: updates.tendwell.test\r\nX-Slow: " + std::string(100, 'a');
    auto dripping = std::async(std::launch::async,
                               [&] { return drip(drips, header, server_limits::request_deadline_seconds + 8); });

    // Meanwhile a client checks as the plug-in does, a new connection each time.
    std::vector<double> latencies_ms;
    size_t failed = 0;
    const std::string body = porter_check_body();
    auto start = clock_type::now();
    while (seconds_since(start) < server_limits::request_deadline_seconds - 1) {
        auto before = clock_type::now();
        httplib::Client client("127.0.0.1", server.port());
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(5, 0);
        httplib::Result result = client.Post("/au", body, client_content_type().c_str());
        latencies_ms.push_back(seconds_since(before) * 1000);
        if (!result || result->status != 200) ++failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    std::vector<drip_end> ends = dripping.get();

    EXPECT_EQ(0u, failed) << "of " << latencies_ms.size() << " checks";
    ASSERT_GE(latencies_ms.size(), 50u);
    std::sort(latencies_ms.begin(), latencies_ms.end());
    double p99 = latencies_ms[(latencies_ms.size() * 99 + 99) / 100 - 1];
    std::printf("%zu checks beside 200 dripping peers: median %.2f ms, 99th percentile %.2f ms, slowest %.2f ms\n",
                latencies_ms.size(), latencies_ms[latencies_ms.size() / 2], p99, latencies_ms.back());
    EXPECT_LT(p99, 100);
    expect_cut_at_the_deadline(ends);
    // The server closes the socket at the deadline before its handler counts the cut,
    // so the peers may see the close a moment before the count: wait a little for it.
    const std::string deadline_cuts = "update_server_refusals_total{reason=\"deadline\"}";
    for (int i = 0; i < 50 && metric(server, deadline_cuts) < 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(200, metric(server, deadline_cuts));
}

TEST(SlowClients, BodyDripsAreCutAtTheSameDeadline) {
    server_process server(sample_json);
    std::vector<std::unique_ptr<raw_socket>> drips = open_sockets(20, 2, server.port());
    // The header at once, then the body a byte a second.
    const std::string header =
        "POST /au HTTP/1.1\r\nHost: x\r\nContent-Type: " + client_content_type() + "\r\nContent-Length: 1000\r\n\r\n";
    for (auto& socket : drips) ASSERT_TRUE(socket->send_text(header));
    std::vector<drip_end> ends = drip(drips, std::string(1000, 'b'), server_limits::request_deadline_seconds + 8);
    expect_cut_at_the_deadline(ends);
    // The server is as well as before.
    httplib::Client client("127.0.0.1", server.port());
    client.set_connection_timeout(5, 0);
    httplib::Result result = client.Post("/au", porter_check_body(), client_content_type().c_str());
    ASSERT_TRUE(result);
    EXPECT_EQ(200, result->status);
}

TEST(SlowClients, OneAddressCannotOpenMoreThanItsShare) {
    server_process server(sample_json);
    const size_t cap = server_limits::max_connections_per_address;
    std::vector<std::unique_ptr<raw_socket>> crowd;
    for (size_t i = 0; i < cap; ++i) crowd.push_back(std::make_unique<raw_socket>("127.0.2.1", server.port()));

    // One more from that address is closed on arrival, unanswered.
    raw_socket refused("127.0.2.1", server.port());
    ASSERT_TRUE(refused.connected());
    bool closed = false;
    EXPECT_EQ("", refused.wait_for_reply(3, &closed));
    EXPECT_TRUE(closed);

    // The admitted ones are served, and so is another address.
    const std::string health = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_TRUE(crowd.front()->send_text(health));
    EXPECT_EQ(0u, crowd.front()->wait_for_reply(3).rfind("HTTP/1.1 200 ", 0));
    raw_socket other("127.0.2.2", server.port());
    ASSERT_TRUE(other.send_text(health));
    EXPECT_EQ(0u, other.wait_for_reply(3).rfind("HTTP/1.1 200 ", 0));
    EXPECT_EQ(1, metric(server, "update_server_connections_refused_total{cap=\"per_address\"}"));
    EXPECT_EQ(0, metric(server, "update_server_connections_refused_total{cap=\"total\"}"));

    // A place given back is a place for the next connection from that address.
    crowd.pop_back();
    std::string reply;
    for (int attempt = 0; attempt < 20 && reply.rfind("HTTP/1.1 200 ", 0) != 0; ++attempt) {
        raw_socket again("127.0.2.1", server.port());
        again.send_text(health);
        reply = again.wait_for_reply(0.5);
    }
    EXPECT_EQ(0u, reply.rfind("HTTP/1.1 200 ", 0)) << reply;
}

TEST(SlowClients, StopLetsTheRequestInProgressFinish) {
    server_process server(sample_json);
    const std::string body = porter_check_body();
    const std::string request = "POST /au HTTP/1.1\r\nHost: x\r\nContent-Type: " + client_content_type() +
                                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    raw_socket in_progress("127.0.0.1", server.port());
    raw_socket idle("127.0.0.1", server.port());
    ASSERT_TRUE(in_progress.send_text(request.substr(0, request.size() / 2)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the server has read the first half
    kill(server.pid(), SIGTERM);
    bool idle_closed = false;
    EXPECT_EQ("", idle.wait_for_reply(3, &idle_closed));  // waiting for a request: closed at once
    EXPECT_TRUE(idle_closed);
    ASSERT_TRUE(in_progress.send_text(request.substr(request.size() / 2)));
    std::string reply = in_progress.wait_for_reply(5);
    EXPECT_EQ(0u, reply.rfind("HTTP/1.1 200 ", 0)) << reply;
    EXPECT_NE(std::string::npos, reply.find("Connection: close")) << reply;
    ASSERT_TRUE(server.wait_for_log("\"event\":\"stopped\"")) << server.log();  // ends by itself
    EXPECT_EQ(0, server.signal_and_wait(0));
}

}  // namespace

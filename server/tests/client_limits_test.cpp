// Per-client limits of the statistics that checks carry: the token bucket per address
// and its bounded table, the client address behind a trusted proxy, and the program
// itself limiting one address's records while answering its checks and leaving other
// addresses alone.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

#include "server/catalogue/catalogue_json.h"
#include "server/http/address_rate_limit.h"
#include "server/http/client_address.h"
#include "support/client_request.h"
#include "support/sample_catalogue.h"
#include "support/sample_statistics.h"
#include "support/server_process.h"

namespace {

TEST(AddressRateLimit, BurstThenExactlyTheRate) {
    // One a second (60 a minute), three at once.
    address_rate_limit limit(60, 3, 16);
    struct step {
        int64_t ms;
        bool admitted;
    } steps[] = {
        {0, true},       {0, true},      {0, true},                        // the burst
        {0, false},      {999, false},                                     // not a whole token yet
        {1000, true},    {1000, false},                                    // one token a second
        {2500, true},    {2500, false},  {3000, true},                     // the half token kept
        {600000, true},  {600000, true}, {600000, true}, {600000, false},  // a long wait refills the burst, no more
        {599000, false},                                                   // a clock going back refills nothing
        {601000, true},
    };
    for (const step& s : steps) EXPECT_EQ(s.admitted, limit.admit("192.0.2.1", s.ms)) << "at " << s.ms << " ms";
}

TEST(AddressRateLimit, AddressesHaveBucketsOfTheirOwn) {
    address_rate_limit limit(1, 2, 16);
    EXPECT_TRUE(limit.admit("192.0.2.1", 0));
    EXPECT_TRUE(limit.admit("192.0.2.1", 0));
    EXPECT_FALSE(limit.admit("192.0.2.1", 0));
    EXPECT_TRUE(limit.admit("192.0.2.2", 0));
    EXPECT_TRUE(limit.admit("2001:db8::1", 0));
    EXPECT_FALSE(limit.admit("192.0.2.1", 0));
}

TEST(AddressRateLimit, TableIsBoundedAndForgetsTheLeastRecentlySeen) {
    address_rate_limit limit(1, 1, 2);
    ASSERT_TRUE(limit.admit("a", 0));
    ASSERT_FALSE(limit.admit("a", 0));  // a is over its rate
    ASSERT_TRUE(limit.admit("b", 0));
    ASSERT_FALSE(limit.admit("a", 1));  // a seen again: b is now the least recent
    ASSERT_TRUE(limit.admit("c", 2));   // the table is full: b gives its place
    EXPECT_EQ(2u, limit.tracked());
    EXPECT_FALSE(limit.admit("a", 3));  // a kept its empty bucket
    EXPECT_FALSE(limit.admit("c", 4));
    EXPECT_TRUE(limit.admit("b", 5));   // a, seen before c, gives its place to b (a full bucket)
    EXPECT_FALSE(limit.admit("c", 6));  // c kept its empty bucket
    EXPECT_TRUE(limit.admit("a", 7));   // a was forgotten: a full bucket again, in b's place
    EXPECT_EQ(2u, limit.tracked());
    // Many addresses never grow the table.
    for (int i = 0; i < 1000; ++i) limit.admit("198.51.100." + std::to_string(i), 10 + i);
    EXPECT_EQ(2u, limit.tracked());
}

TEST(AddressRateLimit, RefusesSettingsOutOfRange) {
    struct case_ {
        uint64_t per_minute, burst;
        size_t addresses;
    } cases[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1000001, 1, 1}, {1, 1000001, 1}};
    for (const case_& c : cases)
        EXPECT_THROW(address_rate_limit(c.per_minute, c.burst, c.addresses), std::invalid_argument)
            << c.per_minute << " " << c.burst << " " << c.addresses;
    EXPECT_NO_THROW(address_rate_limit(1000000, 1000000, 1));
}

TEST(ClientAddress, BelievesOnlyTheLastEntryFromATrustedProxy) {
    const std::vector<std::string> trusted = {"10.0.0.2", "::1"};
    struct case_ {
        const char* peer;
        std::optional<std::string_view> header;
        const char* client;
    } cases[] = {
        {"203.0.113.5", std::nullopt, "203.0.113.5"},
        {"203.0.113.5", "198.51.100.7", "203.0.113.5"},  // not a trusted peer: its header says nothing
        {"10.0.0.2", std::nullopt, "10.0.0.2"},
        {"10.0.0.2", "198.51.100.7", "198.51.100.7"},
        {"::1", "2001:db8::7", "2001:db8::7"},
        {"10.0.0.2", "6.6.6.6, 198.51.100.7", "198.51.100.7"},  // what the client wrote comes first
        {"10.0.0.2", " 198.51.100.7 ", "198.51.100.7"},
        {"10.0.0.2", "", "10.0.0.2"},
        {"10.0.0.2", "198.51.100.7, unknown", "10.0.0.2"},
        {"10.0.0.2", "evil.example", "10.0.0.2"},
        {"10.0.0.2", "1111:2222:3333:4444:5555:6666:7777:8888:9999:aaaa", "10.0.0.2"},  // too long
    };
    for (const case_& c : cases)
        EXPECT_EQ(c.client, client_address(c.peer, c.header, trusted)) << c.peer << " " << c.header.value_or("(none)");
}

TEST(ClientAddress, IPv6CountsByItsSlash64) {
    struct case_ {
        const char* address;
        const char* key;
    } cases[] = {
        {"198.51.100.7", "198.51.100.7"},
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
        {"2001:0DB8:0001:0002::9", "2001:db8:1:2::/64"},  // the same /64, written otherwise
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"2001:db8::", "2001:db8:0:0::/64"},
        {"::1", "0:0:0:0::/64"},
        {"::", "0:0:0:0::/64"},
        {"fe80::1%eth0", "fe80:0:0:0::/64"},
        {"::ffff:192.0.2.1", "192.0.2.1"},  // an IPv4 address in IPv6 form
        {"64:ff9b::192.0.2.1", "64:ff9b:0:0::/64"},
        {"1:2:3:4:5:6:7:8", "1:2:3:4::/64"},
        // Not IPv6 texts: counted as they are.
        {"1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7:8:9"},
        {"1:2:3:4:5:6:7::8", "1:2:3:4:5:6:7::8"},
        {"1::2::3", "1::2::3"},
        {":1", ":1"},
        {"1:", "1:"},
        {":::", ":::"},
        {"12345::", "12345::"},
        {"::1.2.3", "::1.2.3"},
        {"::1.2.3.256", "::1.2.3.256"},
        {"::1.2.3.4:5", "::1.2.3.4:5"},
        {"unknown", "unknown"},
    };
    for (const case_& c : cases) EXPECT_EQ(c.key, client_limit_key(c.address)) << c.address;
}

// Posts a check with statistics from the loopback address `source` (Linux routes all of
// 127.0.0.0/8 to the loopback), with an X-Forwarded-For header when given; answers the
// HTTP status, or -1.
int post_from(const std::string& source, int port, const std::string& forwarded_for = "") {
    std::string body = client_multipart_body(client_field(client_request_text(
        *client_request_document({{"vel_porter.dll", "Send to Device", "1.1.2"}}, "77", 1, sample_statistics()))));
    std::string request =
        "POST /au HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: " + client_content_type() +
        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
        (forwarded_for.empty() ? "" : "X-Forwarded-For: " + forwarded_for + "\r\n") + "\r\n" + body;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string reply;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return -1;
    return std::stoi(reply.substr(9, 3));
}

// The value of one metrics series ("name{labels}"), or -1.
long metric(const std::string& page, const std::string& series) {
    size_t at = page.find("\n" + series + " ");
    return at == std::string::npos ? -1 : std::stol(page.substr(at + series.size() + 2));
}

TEST(ClientLimitsProcess, OneAddressOverItsRateLosesItsRecordsNotItsAnswers) {
    // Three records at once, then one a minute: nothing refills while the test runs.
    server_process server(catalogue_to_json(sample_catalogue()),
                          {"--statistics-burst", "3", "--statistics-rate", "1", "--trusted-proxy", "127.0.0.3"});
    struct client {
        const char* source;
        const char* forwarded_for;
        int checks;
    } clients[] = {
        {"127.0.0.1", "", 8},                 // a flood: 3 kept, 5 limited
        {"127.0.0.2", "", 2},                 // another address: its own bucket
        {"127.0.0.2", "10.0.0.9", 2},         // not a trusted proxy: still 127.0.0.2's (1 limited)
        {"127.0.0.3", "10.0.0.7", 4},         // a trusted proxy: 10.0.0.7's bucket (1 limited)
        {"127.0.0.3", "10.0.0.8", 1},         // another client behind it
        {"127.0.0.3", "2001:db8:1:2::1", 2},  // two IPv6 addresses of one /64: one bucket (1 limited)
        {"127.0.0.3", "2001:db8:1:2::2", 2},
    };
    for (const client& c : clients)
        for (int i = 0; i < c.checks; ++i)
            ASSERT_EQ(200, post_from(c.source, server.port(), c.forwarded_for))
                << "check " << i << " from " << c.source << " " << c.forwarded_for;

    httplib::Client http("127.0.0.1", server.port());
    httplib::Result metrics = http.Get("/metrics");
    ASSERT_TRUE(metrics);
    const std::string& page = metrics->body;
    EXPECT_EQ(8, metric(page, "update_server_statistics_records_total{outcome=\"limited\"}")) << page;
    EXPECT_EQ(21, metric(page, "update_server_checks_total{status=\"200\"}")) << page;
    ASSERT_EQ(0, server.signal_and_wait(SIGTERM));
    EXPECT_NE(std::string::npos, server.log().find("\"event\":\"statistics\",\"detail\":\"13 stored, 0 refused"))
        << server.log();
}

TEST(ClientLimitsProcess, SettingsOutOfRangeAreRefused) {
    for (const char* value : {"0", "-1", "1000001", "x", ""})
        for (const char* option : {"--statistics-rate", "--statistics-burst"})
            EXPECT_EQ(2, run_update_server(
                             {"serve", "--db", "x.db", "--key", "k.pem", "--public-url", "http://a/au", option, value}))
                << option << " " << value;
}

}  // namespace

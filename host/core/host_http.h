// The host's HTTP client over WinHTTP. Requests may run on any thread. A host name
// can be mapped to another address and port (like a resolve option), so that tests
// and the demo reach a local server while components keep their own URLs; the Host
// header still names the original host. Failures say in words what happened: the
// WinHTTP and socket errors a transfer meets, time-outs with their figure, and a body
// that ends before its declared length.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "frame/api/http_client.h"

struct http_host_mapping {
    std::wstring host;  // as it appears in URLs, compared case-insensitively
    unsigned port;      // the URL's port (80 when the URL names none)
    std::wstring address;
    unsigned address_port;
};

// Parses "name:port=address:port"; false when malformed.
bool parse_http_host_mapping(const std::wstring& text, http_host_mapping& out);

// The time-outs of the steps of a transfer, in milliseconds. Waiting for the answer and
// for each later piece of the body counts as receiving. Failure messages state them.
struct http_timeouts {
    unsigned resolve_ms = 10000;
    unsigned connect_ms = 10000;
    unsigned send_ms = 30000;
    unsigned receive_ms = 30000;

    // Every step the same.
    static http_timeouts all(unsigned ms) { return {ms, ms, ms, ms}; }
};

// A time-out as the failure messages state it: "30 s", "1.5 s".
std::string http_timeout_text(unsigned ms);

class http_client_impl : public http_client {
public:
    explicit http_client_impl(std::vector<http_host_mapping> mappings, http_timeouts timeouts = {})
        : m_mappings(std::move(mappings)), m_timeouts(timeouts) {}

    service_ptr_t<http_request> create_request(const char* type) override;

    // Requests running or whose responses are still open.
    int transfers_in_flight() const { return m_in_flight.load(); }

    const std::vector<http_host_mapping>& mappings() const { return m_mappings; }
    const http_timeouts& timeouts() const { return m_timeouts; }
    std::atomic<int>& in_flight_counter() { return m_in_flight; }

private:
    std::vector<http_host_mapping> m_mappings;
    http_timeouts m_timeouts;
    std::atomic<int> m_in_flight{0};
};

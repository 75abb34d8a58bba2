// What the server counts for GET /metrics: a fixed set of atomics that the request
// threads bump without locks, written out on request in the Prometheus text format
// 0.0.4. Labels come from fixed tables here, never from request text, so a client
// cannot make the page or the memory grow.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "server/statistics/statistics_intake.h"

// Why a request was refused; one label each.
enum class refusal_kind {
    not_found,           // no such path
    method_not_allowed,  // 405
    chunked,             // 411: no Content-Length
    content_encoding,    // 415
    malformed_http,      // 400 from the HTTP parser
    header_too_large,    // 431
    body_too_large,      // 413 before the body was read
    not_multipart,       // 400: not multipart/form-data, or no single field "d"
    bad_request,         // 400 from the check itself: deflate, JSON, schema
    request_too_large,   // 413 from the check itself: inflated text, components
    deadline,            // 408: the request did not arrive within its deadline
    count_
};

enum class connection_cap { total, per_address, count_ };

class server_metrics {
public:
    // Any thread, lock-free.
    // A POST /au that was read whole and answered with `status`, after `seconds`.
    void count_check(int status, double seconds);
    void count_refusal(refusal_kind kind);
    void count_refused_connection(connection_cap cap);
    void count_catalogue_reload();
    // A check's statistics record dropped because its client was over the per-address rate.
    void count_statistics_limited();

    // Latency buckets of checks, upper bounds in seconds.
    static constexpr std::array<double, 11> latency_buckets = {0.0005, 0.001, 0.002, 0.005, 0.01, 0.025,
                                                               0.05,   0.1,   0.25,  0.5,   1.0};
    // Statuses counted apart; any other is counted as "other".
    static constexpr std::array<int, 6> check_statuses = {200, 400, 413, 500, 503, 0};

    // What the metrics page shows that the server does not count itself.
    struct gauges {
        uint64_t connections_open = 0;
        bool statistics = false;  // whether the statistics lines below apply
        statistics_intake intake;
        uint64_t statistics_queue_depth = 0;
    };
    // The page, in the text format 0.0.4. Any thread.
    std::string prometheus_text(const gauges& now) const;

private:
    std::array<std::atomic<uint64_t>, check_statuses.size()> m_checks{};
    std::array<std::atomic<uint64_t>, latency_buckets.size() + 1> m_latency{};  // last: above every bound
    std::atomic<uint64_t> m_latency_sum_ns{0};
    std::array<std::atomic<uint64_t>, size_t(refusal_kind::count_)> m_refusals{};
    std::array<std::atomic<uint64_t>, size_t(connection_cap::count_)> m_refused_connections{};
    std::atomic<uint64_t> m_catalogue_reloads{0};
    std::atomic<uint64_t> m_statistics_limited{0};
};

// The Content-Type of the page.
constexpr const char* prometheus_content_type = "text/plain; version=0.0.4; charset=utf-8";

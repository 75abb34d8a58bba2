/*
 * Counts a check's status and latency, refusals, refused connections and catalogue reloads in
 * relaxed atomics, then renders them as a Prometheus text page. Each family gets its HELP and TYPE
 * lines, then its samples, with labels taken only from the fixed tables here. The caller's gauges
 * supply the open connections and statistics intake. Each counter is loaded separately, so a page
 * rendered during traffic may pair a sum and a count from slightly different moments.
 */
#include "server/http/server_metrics.h"

#include <cstdio>

namespace {

// Indexed by refusal_kind's value, so the order must follow the enum; the static_assert catches
// only a size mismatch, not a reordering.
constexpr const char* refusal_labels[] = {
    "not_found",      "method_not_allowed", "chunked",     "content_encoding",  "malformed_http", "header_too_large",
    "body_too_large", "not_multipart",      "bad_request", "request_too_large", "deadline",
};
static_assert(std::size(refusal_labels) == size_t(refusal_kind::count_));

constexpr const char* cap_labels[] = {"total", "per_address"};
static_assert(std::size(cap_labels) == size_t(connection_cap::count_));

void family(std::string& out, const char* name, const char* type, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

void sample(std::string& out, const char* name, const std::string& labels, const std::string& value) {
    out += name;
    if (!labels.empty()) out += '{' + labels + '}';
    out += ' ' + value + '\n';
}

void sample(std::string& out, const char* name, const std::string& labels, uint64_t value) {
    sample(out, name, labels, std::to_string(value));
}

// %.9g drops trailing zeros, so bounds print as 0.0005 or 1 rather than 1.000000.
std::string decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

}  // namespace

// The last entry of check_statuses is the "other" slot, so the loop scans all but it and an
// unmatched status keeps that default; for example 404 matches nothing and lands in index 5.
void server_metrics::count_check(int status, double seconds) {
    size_t index = check_statuses.size() - 1;
    for (size_t i = 0; i + 1 < check_statuses.size(); ++i)
        if (check_statuses[i] == status) index = i;
    m_checks[index].fetch_add(1, std::memory_order_relaxed);
    // Bounds are inclusive: 0.003 s passes 0.0005, 0.001 and 0.002 and stops at bucket 3 (0.005),
    // while anything above 1.0 reaches the extra last slot, printed as +Inf.
    size_t bucket = 0;
    while (bucket < latency_buckets.size() && seconds > latency_buckets[bucket]) ++bucket;
    m_latency[bucket].fetch_add(1, std::memory_order_relaxed);
    // Summed in integer nanoseconds so a plain atomic fetch_add can accumulate it; the page
    // divides by 1e9 again.
    m_latency_sum_ns.fetch_add(static_cast<uint64_t>(seconds * 1e9), std::memory_order_relaxed);
}

void server_metrics::count_refusal(refusal_kind kind) {
    m_refusals[size_t(kind)].fetch_add(1, std::memory_order_relaxed);
}

void server_metrics::count_refused_connection(connection_cap cap) {
    m_refused_connections[size_t(cap)].fetch_add(1, std::memory_order_relaxed);
}

void server_metrics::count_catalogue_reload() { m_catalogue_reloads.fetch_add(1, std::memory_order_relaxed); }

void server_metrics::count_statistics_limited() { m_statistics_limited.fetch_add(1, std::memory_order_relaxed); }

std::string server_metrics::prometheus_text(const gauges& now) const {
    std::string out;
    family(out, "update_server_checks_total", "counter", "Update checks (POST /au read whole) answered, by status.");
    for (size_t i = 0; i < check_statuses.size(); ++i)
        sample(out, "update_server_checks_total",
               "status=\"" + (check_statuses[i] ? std::to_string(check_statuses[i]) : std::string("other")) + "\"",
               m_checks[i].load(std::memory_order_relaxed));

    family(out, "update_server_check_duration_seconds", "histogram",
           "Time from a check's complete header to its answer.");
    // Histogram buckets are cumulative, so each le line adds all the buckets below it; the total
    // after the +Inf slot is the number of checks, which is reused as _count.
    uint64_t cumulative = 0;
    for (size_t i = 0; i < m_latency.size(); ++i) {
        cumulative += m_latency[i].load(std::memory_order_relaxed);
        std::string bound = i < latency_buckets.size() ? decimal(latency_buckets[i]) : "+Inf";
        sample(out, "update_server_check_duration_seconds_bucket", "le=\"" + bound + "\"", cumulative);
    }
    sample(out, "update_server_check_duration_seconds_sum", "",
           decimal(double(m_latency_sum_ns.load(std::memory_order_relaxed)) / 1e9));
    sample(out, "update_server_check_duration_seconds_count", "", cumulative);

    family(out, "update_server_refusals_total", "counter", "Requests refused, by reason.");
    for (size_t i = 0; i < m_refusals.size(); ++i)
        sample(out, "update_server_refusals_total", std::string("reason=\"") + refusal_labels[i] + "\"",
               m_refusals[i].load(std::memory_order_relaxed));

    family(out, "update_server_connections_open", "gauge", "Connections open now.");
    sample(out, "update_server_connections_open", "", now.connections_open);
    family(out, "update_server_connections_refused_total", "counter",
           "Connections closed on arrival, by the cap they would have exceeded.");
    for (size_t i = 0; i < m_refused_connections.size(); ++i)
        sample(out, "update_server_connections_refused_total", std::string("cap=\"") + cap_labels[i] + "\"",
               m_refused_connections[i].load(std::memory_order_relaxed));

    family(out, "update_server_catalogue_reloads_total", "counter", "Catalogue reloads since start.");
    sample(out, "update_server_catalogue_reloads_total", "", m_catalogue_reloads.load(std::memory_order_relaxed));

    // Only when the caller sets statistics; the limited outcome comes from this object, the other
    // four from the caller's intake snapshot.
    if (now.statistics) {
        family(out, "update_server_statistics_queue_depth", "gauge", "Statistics records waiting for the writer.");
        sample(out, "update_server_statistics_queue_depth", "", now.statistics_queue_depth);
        family(out, "update_server_statistics_records_total", "counter",
               "Statistics objects received since start, by what became of them "
               "(limited: over the client address's rate).");
        const std::pair<const char*, uint64_t> outcomes[] = {
            {"stored", now.intake.stored},
            {"refused", now.intake.refused},
            {"dropped", now.intake.dropped},
            {"failed", now.intake.failed},
            {"limited", m_statistics_limited.load(std::memory_order_relaxed)}};
        for (const auto& [label, value] : outcomes)
            sample(out, "update_server_statistics_records_total", std::string("outcome=\"") + label + "\"", value);
    }
    return out;
}

// What the update server answers to a request it has read: the table of paths and
// methods, the refusals that come from the request's header alone, and the responses
// of the HTTP layer's own refusals. No sockets here (http_session.h reads and writes).
//
//   POST /au                  the update check (multipart/form-data, one field "d")
//   GET  /stats, /stats.json  the statistics pages, when a publisher is given
//   GET  /health              200 "ready" or 503 with the reason
//   GET  /metrics             the counters (server_metrics.h)
// Another method on these paths 405 with Allow, another path 404. HEAD is GET.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "protocol/update_protocol.h"
#include "server/catalogue/catalogue.h"
#include "server/exchange/answer_signer.h"
#include "server/exchange/update_exchange.h"
#include "server/http/address_rate_limit.h"
#include "server/http/server_metrics.h"
#include "server/statistics/statistics_publisher.h"
#include "server/statistics/statistics_recorder.h"

// The paths served.
constexpr const char* update_path = update_protocol::kCheckPath;
constexpr const char* statistics_page_path = update_protocol::kStatisticsPagePath;
constexpr const char* statistics_json_path = "/stats.json";
constexpr const char* health_path = "/health";
constexpr const char* metrics_path = "/metrics";

using http_request = boost::beast::http::request<boost::beast::http::string_body>;
using http_response = boost::beast::http::response<boost::beast::http::string_body>;

// The statistics side; the objects are optional and owned by the caller, who keeps
// them alive while the server runs.
struct statistics_endpoints {
    statistics_recorder* recorder = nullptr;          // takes the "s" of answered checks
    const statistics_publisher* publisher = nullptr;  // serves /stats and /stats.json
    // Records per client address (client_address.h); over it a record is dropped and
    // counted, the check answered all the same. None: no limit.
    address_rate_limit* rate_limit = nullptr;
    // Peers whose X-Forwarded-For names the client (the balancers).
    std::vector<std::string> trusted_proxies;
};

// Whether the store behind the server can be used: none when it can, else a one-line
// reason. Called on a request thread for each GET /health; should answer quickly.
using readiness_probe = std::function<std::optional<std::string>()>;

// A response and what the access log and the metrics need to know of it.
struct routed_response {
    http_response response;
    size_t components = 0;                // in an accepted check
    std::string reason;                   // why the request was refused
    std::optional<refusal_kind> refusal;  // counted in the metrics
    bool check = false;                   // a POST /au read whole: counted with its latency
};

// A refusal: `status`, a text/plain body of `reason` and a line break.
routed_response refused(int status, const std::string& reason, refusal_kind kind);

// The path of a request target: before any query, %XX escapes decoded.
std::string request_path(std::string_view target);

class http_routes {
public:
    // `signer`, the statistics objects and `metrics` must outlive the routes.
    http_routes(std::shared_ptr<const catalogue_index> catalogue, const answer_signer& signer,
                exchange_settings settings, statistics_endpoints statistics, server_metrics& metrics);

    // From the header alone, before the body is read: a refusal of a body the server
    // will not read (chunked, or with a content encoding), or none. Any thread.
    std::optional<routed_response> refuse_before_body(const http_request& header) const;
    // The response to a request read whole from `peer_address` (no port). Never throws:
    // an exception becomes a 500. Any thread.
    routed_response answer(const http_request& request, const std::string& peer_address, size_t open_connections,
                           bool stopping) const;

    // Any thread; requests in progress keep the catalogue they started with.
    void replace_catalogue(std::shared_ptr<const catalogue_index> catalogue);
    void set_readiness_probe(readiness_probe probe);

private:
    routed_response route(const http_request& request, const std::string& path, const std::string& peer_address,
                          size_t open_connections, bool stopping) const;
    routed_response check(const http_request& request, const std::string& peer_address) const;
    // Whether the statistics of a check from `peer_address` fit the client's rate.
    bool statistics_within_rate(const http_request& request, const std::string& peer_address) const;
    routed_response health(bool stopping) const;
    routed_response metrics_page(size_t open_connections) const;
    routed_response statistics_page(std::string statistics_pages::*page, const char* type) const;

    std::shared_ptr<const catalogue_index> m_catalogue;  // read and replaced with the atomic shared_ptr functions
    std::shared_ptr<const readiness_probe> m_probe;      // the same; null: always ready
    const answer_signer& m_signer;
    const exchange_settings m_settings;
    const statistics_endpoints m_statistics;
    server_metrics& m_metrics;
};

/*
 * Turns a fully read request into a routed_response. answer decodes the path, route picks a
 * handler by path and method, and each handler builds the Beast response along with what the log
 * and metrics need. The catalogue and the readiness probe sit in shared_ptr members that are read
 * and swapped with the atomic free functions, so they can be replaced from any thread while
 * requests run. Statistics from update checks reach the recorder only if the client's rate limit
 * admits them.
 */
#include "server/http/http_routes.h"

#include <atomic>
#include <boost/range/iterator_range.hpp>
#include <chrono>

#include "frame/ascii_case.h"
#include "server/exchange/request_refusal.h"
#include "server/http/client_address.h"
#include "server/http/multipart_form.h"
#include "server/server_limits.h"

namespace http = boost::beast::http;

namespace {

// Every response passes through here: HTTP/1.1, the given status and type, and prepare_payload
// sets Content-Length from the body.
routed_response respond(int status, std::string body, const std::string& content_type) {
    routed_response out;
    out.response.version(11);
    out.response.result(static_cast<unsigned>(status));
    out.response.set(http::field::content_type, content_type);
    out.response.body() = std::move(body);
    out.response.prepare_payload();
    return out;
}

// Route passes "POST" or "GET", which is named both in the body and in the Allow header.
routed_response method_not_allowed(const char* allowed) {
    routed_response out = refused(http_status::method_not_allowed, std::string("only ") + allowed + " is served here",
                                  refusal_kind::method_not_allowed);
    out.response.set(http::field::allow, allowed);
    return out;
}

bool is_get(const http_request& request) {
    return request.method() == http::verb::get || request.method() == http::verb::head;
}

// Returns -1 for any non-hex character, which makes request_path keep the '%' as it is.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ascii_lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

// Only the body gets the line break; reason keeps the bare text for the log.
routed_response refused(int status, const std::string& reason, refusal_kind kind) {
    routed_response out = respond(status, reason + "\n", "text/plain");
    out.reason = reason;
    out.refusal = kind;
    return out;
}

// Everything from the first '?' on is dropped, then each %XX is decoded in a single pass.
// "/st%61ts?x=1" gives "/stats", "%2541" gives "%41", and a '%' without two hex digits after it is
// kept.
std::string request_path(std::string_view target) {
    target = target.substr(0, target.find('?'));
    std::string path;
    for (size_t i = 0; i < target.size(); ++i) {
        int high, low;
        if (target[i] == '%' && i + 2 < target.size() && (high = hex_value(target[i + 1])) >= 0 &&
            (low = hex_value(target[i + 2])) >= 0) {
            path += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            path += target[i];
        }
    }
    return path;
}

http_routes::http_routes(std::shared_ptr<const catalogue_index> catalogue, const answer_signer& signer,
                         exchange_settings settings, statistics_endpoints statistics, server_metrics& metrics)
    : m_catalogue(std::move(catalogue)),
      m_signer(signer),
      m_settings(std::move(settings)),
      m_statistics(std::move(statistics)),
      m_metrics(metrics) {}

// A request that already loaded the old catalogue keeps it alive through its own shared_ptr while
// new requests see the new one.
void http_routes::replace_catalogue(std::shared_ptr<const catalogue_index> catalogue) {
    std::atomic_store(&m_catalogue, std::move(catalogue));
}

// An empty std::function is stored as a null pointer, which health treats as ready.
void http_routes::set_readiness_probe(readiness_probe probe) {
    std::atomic_store(&m_probe, probe ? std::make_shared<const readiness_probe>(std::move(probe))
                                      : std::shared_ptr<const readiness_probe>());
}

std::optional<routed_response> http_routes::refuse_before_body(const http_request& header) const {
    // A chunked body is bounded by nothing but the parser's limit and would be read
    // before the length is known; clients send a Content-Length.
    if (header.find(http::field::transfer_encoding) != header.end())
        return refused(http_status::length_required, "the body must come with a Content-Length, not chunked",
                       refusal_kind::chunked);
    // The comparison ignores case; an absent header (empty) or "identity" passes, and any other
    // value, such as "gzip", gets a 415.
    std::string encoding = ascii_lower(header[http::field::content_encoding]);
    if (!encoding.empty() && encoding != "identity")
        return refused(http_status::unsupported_media_type, "the body must not carry a content encoding",
                       refusal_kind::content_encoding);
    return std::nullopt;
}

routed_response http_routes::answer(const http_request& request, const std::string& peer_address,
                                    size_t open_connections, bool stopping) const {
    // Any std::exception from routing or the exchange becomes a 500 with a generic body; its text
    // goes only into reason, for the log.
    try {
        return route(request, request_path(request.target()), peer_address, open_connections, stopping);
    } catch (const std::exception& e) {
        routed_response out = respond(http_status::internal_error, "internal error\n", "text/plain");
        out.reason = std::string("internal error: ") + e.what();
        return out;
    }
}

routed_response http_routes::route(const http_request& request, const std::string& path,
                                   const std::string& peer_address, size_t open_connections, bool stopping) const {
    // Paths are compared after decoding, so an escaped form of a path reaches the same handler.
    if (path == update_path)
        return request.method() == http::verb::post ? check(request, peer_address) : method_not_allowed("POST");
    if (path == health_path) return is_get(request) ? health(stopping) : method_not_allowed("GET");
    if (path == metrics_path) return is_get(request) ? metrics_page(open_connections) : method_not_allowed("GET");
    // Without a publisher the statistics paths fall through to 404, not 405.
    if (m_statistics.publisher) {
        if (path == statistics_page_path)
            return is_get(request) ? statistics_page(&statistics_pages::html, "text/html; charset=utf-8")
                                   : method_not_allowed("GET");
        if (path == statistics_json_path)
            return is_get(request) ? statistics_page(&statistics_pages::json, "application/json")
                                   : method_not_allowed("GET");
    }
    return refused(http_status::not_found, "no such path", refusal_kind::not_found);
}

bool http_routes::statistics_within_rate(const http_request& request, const std::string& peer_address) const {
    if (!m_statistics.rate_limit) return true;
    // The last X-Forwarded-For header is the one the nearest proxy added.
    std::optional<std::string_view> forwarded_for;
    for (const auto& field : boost::make_iterator_range(request.equal_range("X-Forwarded-For")))
        forwarded_for = std::string_view(field.value().data(), field.value().size());
    std::string client = client_address(peer_address, forwarded_for, m_statistics.trusted_proxies);
    // steady_clock milliseconds, so the limiter's time does not move with wall-clock changes.
    int64_t now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // The limit key is counted, not the address, so all of one IPv6 /64 shares a bucket; a refused
    // record only bumps a counter.
    if (m_statistics.rate_limit->admit(client_limit_key(client), now_ms)) return true;
    m_metrics.count_statistics_limited();
    return false;
}

routed_response http_routes::check(const http_request& request, const std::string& peer_address) const {
    // Each malformed-form refusal is a 400 marked as a check, so it is counted with its latency
    // like an answered one.
    auto not_multipart = [](const char* reason) {
        routed_response out = refused(http_status::bad_request, reason, refusal_kind::not_multipart);
        out.check = true;
        return out;
    };
    std::optional<std::string_view> boundary = multipart_form_boundary(request[http::field::content_type]);
    if (!boundary) return not_multipart("the body is not multipart/form-data");
    std::optional<std::vector<form_field>> fields = parse_multipart_form(request.body(), *boundary);
    if (!fields) return not_multipart("the body is not well-formed multipart/form-data");
    const form_field* field = nullptr;
    // Fields with other names are ignored; a duplicate request field is refused rather than one of
    // them being picked.
    for (const form_field& f : *fields) {
        if (f.name != update_protocol::kRequestField) continue;
        if (field) return not_multipart("the body has more than one field \"d\"");
        field = &f;
    }
    if (!field) return not_multipart("the body has no field \"d\"");

    // The temporary shared_ptr from atomic_load keeps this catalogue alive for the whole call,
    // even if it is replaced meanwhile.
    exchange_result result = answer_update_field(field->data, *std::atomic_load(&m_catalogue), m_signer, m_settings);
    routed_response out = respond(result.status, std::move(result.body), result.content_type);
    if (result.signature) out.response.set(update_protocol::kSignatureHeader, *result.signature);
    if (result.strong_signature) out.response.set(update_protocol::kStrongSignatureHeader, *result.strong_signature);
    out.components = result.components;
    out.reason = std::move(result.reason);
    out.check = true;
    // Only 400 and 413 results are tagged as refusals; other statuses leave refusal empty.
    if (result.status == http_status::bad_request) out.refusal = refusal_kind::bad_request;
    if (result.status == http_status::payload_too_large) out.refusal = refusal_kind::request_too_large;
    // The rate check comes last and runs only with a recorder and statistics to record; the
    // response is the same whether the record is kept or not.
    if (m_statistics.recorder && result.statistics && statistics_within_rate(request, peer_address))
        m_statistics.recorder->offer(std::move(*result.statistics));
    return out;
}

routed_response http_routes::health(bool stopping) const {
    std::optional<std::string> reason;
    // Reasons are tried in order: stopping, then a missing catalogue, then the probe, whose answer
    // of none means ready.
    if (stopping)
        reason = "stopping";
    else if (!std::atomic_load(&m_catalogue))
        reason = "no catalogue loaded";
    else if (std::shared_ptr<const readiness_probe> probe = std::atomic_load(&m_probe))
        reason = (*probe)();
    routed_response out = reason ? respond(http_status::service_unavailable, *reason + "\n", "text/plain")
                                 : respond(http_status::ok, "ready\n", "text/plain");
    // no-store keeps caches from replaying an old readiness answer.
    out.response.set(http::field::cache_control, "no-store");
    return out;
}

// Gauges are sampled per request: the connection count comes from the caller, and the intake
// counts and queue depth only when a recorder exists.
routed_response http_routes::metrics_page(size_t open_connections) const {
    server_metrics::gauges now;
    now.connections_open = open_connections;
    if (m_statistics.recorder) {
        now.statistics = true;
        now.intake = m_statistics.recorder->counts();
        now.statistics_queue_depth = m_statistics.recorder->queue_depth();
    }
    routed_response out = respond(http_status::ok, m_metrics.prometheus_text(now), prometheus_content_type);
    out.response.set(http::field::cache_control, "no-store");
    return out;
}

// page points to a string member of statistics_pages, choosing html or json from the publisher's
// current pages. max-age is server_limits::statistics_page_refresh_seconds.
routed_response http_routes::statistics_page(std::string statistics_pages::*page, const char* type) const {
    routed_response out = respond(http_status::ok, m_statistics.publisher->pages().get()->*page, type);
    out.response.set(http::field::cache_control,
                     "public, max-age=" + std::to_string(server_limits::statistics_page_refresh_seconds));
    // The page needs no script and no resource from elsewhere; should a text ever slip
    // through unescaped, the browser still runs nothing.
    out.response.set("Content-Security-Policy",
                     "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'");
    // nosniff keeps browsers from treating the body as any type other than the one declared.
    out.response.set("X-Content-Type-Options", "nosniff");
    return out;
}

// GET /health and GET /metrics over loopback HTTP: readiness with the store's probe,
// and the Prometheus text read back and checked line by line.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "protocol/json_parser.h"
#include "support/client_request.h"
#include "support/loopback_server.h"
#include "support/sample_statistics.h"
#include "support/statistics_server.h"

namespace {

TEST(Health, ReadyOrTheProbesReason) {
    loopback_server server;
    const struct {
        const char* what;
        readiness_probe probe;
        int status;
        const char* body;
    } cases[] = {
        {"no probe", nullptr, 200, "ready\n"},
        {"store reachable", [] { return std::optional<std::string>(); }, 200, "ready\n"},
        {"store unreachable",
         [] { return std::optional<std::string>("statistics store unreachable: connection refused"); }, 503,
         "statistics store unreachable: connection refused\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces the probe on the same running server, so a case sees only its own
        // probe. A null probe and a probe that returns an empty optional both count as ready. A
        // returned text becomes the 503 body, with a line break added.
        server.server().set_readiness_probe(c.probe);
        httplib::Result result = server.client().Get("/health");
        ASSERT_TRUE(result);
        EXPECT_EQ(c.status, result->status);
        EXPECT_EQ(c.body, result->body);
        EXPECT_EQ("text/plain", result->get_header_value("Content-Type"));
        EXPECT_EQ("no-store", result->get_header_value("Cache-Control"));
    }
    // Any method other than GET on /health gets 405, and the Allow header names GET alone.
    httplib::Result post = server.client().Post("/health", "x", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(405, post->status);
    EXPECT_EQ("GET", post->get_header_value("Allow"));
}

// The samples of a metrics page by series ("name{labels}"), after checking the text
// format 0.0.4: every line a comment or a sample, every sample's family declared with
// HELP and TYPE before it, no series twice.
std::map<std::string, double> parse_metrics(const std::string& text) {
    // Only TYPE lines change any state. m[2] is the family and m[3] its type. A HELP line is
    // accepted but not recorded, so only a missing TYPE fails the later check. Any other line
    // starting with "# " falls through to the sample pattern and is reported.
    static const std::regex comment(R"(# (HELP|TYPE) ([a-zA-Z_:][a-zA-Z0-9_:]*) (.+))");
    // The groups are: 1 the name, 2 the whole brace-enclosed label set (empty when absent), 3 the
    // last repeated label, and 4 the value. A value of NaN or -Inf matches neither alternative and
    // is reported as not a sample.
    static const std::regex sample(
        R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{[a-zA-Z_][a-zA-Z0-9_]*="[^"\\]*"(,[a-zA-Z_][a-zA-Z0-9_]*="[^"\\]*")*\})? ([-+0-9.eE]+|\+Inf))");
    static const std::set<std::string> types = {"counter", "gauge", "histogram"};
    // A family enters this map only through its TYPE line, so any sample above its family's TYPE
    // fails the check below.
    std::map<std::string, std::string> declared;  // family -> type
    std::map<std::string, double> samples;
    std::istringstream lines(text);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, m, comment)) {
            if (m[1] == "TYPE") {
                EXPECT_TRUE(types.count(m[3])) << line;
                EXPECT_FALSE(declared.count(m[2])) << "declared twice: " << line;
                declared[m[2]] = m[3];
            }
            continue;
        }
        if (!std::regex_match(line, m, sample)) {
            ADD_FAILURE() << "not a sample: " << line;
            continue;
        }
        // A histogram's series carry a suffix. For example,
        // "update_server_check_duration_seconds_count" is undeclared, so "_count" is stripped to
        // find its family. A name declared as it stands keeps its own name, because the declared
        // check comes first.
        std::string name = m[1], family = name;
        for (const char* suffix : {"_bucket", "_sum", "_count"})
            if (!declared.count(family) && name.size() > strlen(suffix) &&
                name.compare(name.size() - strlen(suffix), std::string::npos, suffix) == 0)
                family = name.substr(0, name.size() - strlen(suffix));
        EXPECT_TRUE(declared.count(family)) << "no TYPE before " << line;
        // The key is the label text exactly as written, so the same labels in another order or
        // spacing would make another series.
        std::string series = name + m[2].str();
        EXPECT_FALSE(samples.count(series)) << "twice: " << line;
        // std::stod reads "+Inf" as infinity, which the histogram check depends on.
        samples[series] = std::stod(m[4]);
    }
    // This also fails an empty page, since an empty page has no final line break.
    EXPECT_FALSE(text.empty() || text.back() != '\n') << "the page must end with a line break";
    return samples;
}

std::map<std::string, double> get_metrics(const loopback_server& server) {
    httplib::Result result = server.client().Get("/metrics");
    EXPECT_TRUE(result);
    // After a transport failure, the recorded failure plus an empty map stand in for the page.
    if (!result) return {};
    EXPECT_EQ(200, result->status);
    EXPECT_EQ("text/plain; version=0.0.4; charset=utf-8", result->get_header_value("Content-Type"));
    return parse_metrics(result->body);
}

// The histogram's buckets: bounds rising, counts cumulative, +Inf equal to _count.
void expect_well_formed_histogram(const std::map<std::string, double>& samples, const std::string& name) {
    std::vector<std::pair<double, double>> buckets;  // (bound, count)
    const std::string prefix = name + "_bucket{le=\"";
    for (const auto& [series, value] : samples)
        if (series.rfind(prefix, 0) == 0) {
            // This drops the prefix and the closing quote and brace, two characters. For example,
            // `x_bucket{le="0.5"}` gives "0.5". It assumes le is the bucket's only label.
            std::string bound = series.substr(prefix.size(), series.size() - prefix.size() - 2);
            buckets.emplace_back(bound == "+Inf" ? INFINITY : std::stod(bound), value);
        }
    // At least one finite bound plus +Inf.
    ASSERT_GE(buckets.size(), 2u);
    // The map gives the series in text order, where "10" sorts before "2". Sorting by the numeric
    // bound puts the buckets in the order the cumulative check needs.
    std::sort(buckets.begin(), buckets.end());
    for (size_t i = 1; i < buckets.size(); ++i) EXPECT_LE(buckets[i - 1].second, buckets[i].second) << i;
    // After the sort, +Inf can only be last; this confirms that it exists at all.
    EXPECT_EQ(INFINITY, buckets.back().first);
    EXPECT_EQ(samples.at(name + "_count"), buckets.back().second);
    EXPECT_GE(samples.at(name + "_sum"), 0);
}

TEST(Metrics, CountersMoveWithChecksRefusalsAndReloads) {
    loopback_server server;
    // Only differences from this baseline are checked, so whatever the server counted at startup
    // does not matter.
    std::map<std::string, double> before = get_metrics(server);
    expect_well_formed_histogram(before, "update_server_check_duration_seconds");

    std::string valid = client_multipart_body(client_field(client_request_text(*client_request_document({}, "5", 1))));
    ASSERT_EQ(200, server.post_body(valid)->status);
    // One request that fails as a check (400) and one unknown path (404) are each expected to
    // count once, under their own status and refusal reason.
    ASSERT_EQ(400, server.post_body("--nonsense\r\n\r\n")->status);  // not well-formed multipart
    ASSERT_EQ(404, server.client().Get("/nowhere")->status);
    // A catalogue replacement counts as one reload, whatever the catalogue holds.
    server.server().replace_catalogue(std::make_shared<const catalogue_index>(sample_catalogue()));

    std::map<std::string, double> after = get_metrics(server);
    // Every series there was is still there, and only these moved, by these steps.
    const std::map<std::string, double> moved = {
        {"update_server_checks_total{status=\"200\"}", 1},
        {"update_server_checks_total{status=\"400\"}", 1},
        {"update_server_refusals_total{reason=\"not_multipart\"}", 1},
        {"update_server_refusals_total{reason=\"not_found\"}", 1},
        {"update_server_catalogue_reloads_total", 1},
        {"update_server_check_duration_seconds_count", 2},
        {"update_server_check_duration_seconds_bucket{le=\"+Inf\"}", 2},
    };
    for (const auto& [series, value] : before) {
        ASSERT_TRUE(after.count(series)) << series;
        double step = after.at(series) - value;
        // Which bucket a check lands in, and the _sum, depend on timing. Only the count and the
        // +Inf bucket are compared.
        if (series.find("_duration_seconds_") != std::string::npos && !moved.count(series)) continue;  // timing
        // The open-connections gauge moves with the scraping connections themselves.
        if (series == "update_server_connections_open") continue;
        auto expected = moved.find(series);
        EXPECT_EQ(expected == moved.end() ? 0 : expected->second, step) << series;
    }
    // The loop above walks only the series that were in the baseline. This check makes every
    // expected step come from a series that was already on the first page.
    for (const auto& [series, step] : moved) EXPECT_TRUE(before.count(series)) << series;
    expect_well_formed_histogram(after, "update_server_check_duration_seconds");
    // The scrape counts its own connection while it is being answered.
    EXPECT_GE(after.at("update_server_connections_open"), 1);           // the one asking
    EXPECT_FALSE(after.count("update_server_statistics_queue_depth"));  // no statistics side here
}

TEST(Metrics, StatisticsOutcomesAndQueueDepth) {
    statistics_server server;
    ASSERT_EQ(200, server.post_check(sample_statistics()));
    const std::string unknown_section = R"({"unknown":{}})";  // refused by the rules
    // A record the rules refuse still answers 200. The refusal shows only in the outcome counter.
    ASSERT_EQ(200, server.post_check(JSONParse(unknown_section.data(), unknown_section.size())));
    // Flushing first lets both records reach their outcomes, so the queue depth read next is 0.
    server.recorder().flush();
    std::map<std::string, double> samples = get_metrics(server.http());
    EXPECT_EQ(1, samples.at("update_server_statistics_records_total{outcome=\"stored\"}"));
    EXPECT_EQ(1, samples.at("update_server_statistics_records_total{outcome=\"refused\"}"));
    EXPECT_EQ(0, samples.at("update_server_statistics_records_total{outcome=\"dropped\"}"));
    EXPECT_EQ(0, samples.at("update_server_statistics_records_total{outcome=\"failed\"}"));
    EXPECT_EQ(0, samples.at("update_server_statistics_queue_depth"));
}

}  // namespace

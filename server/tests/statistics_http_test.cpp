// Statistics end to end over loopback HTTP: checks posted as the client posts them,
// the records in the database, and the numbers on /stats.json and /stats.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <regex>
#include <set>

#include "protocol/json_parser.h"
#include "support/client_request.h"
#include "support/recorded_statistics.h"
#include "support/sample_statistics.h"
#include "support/statistics_server.h"

namespace {

// Default parse options, unlike the filter test's, so raw control bytes are not let through here.
JSONValuePtr parse(const std::string& text) { return JSONParse(text.data(), text.size()); }

// One distribution as /stats.json must report it: its key, how many records reported it, and each
// bucket label with its count.
struct expected_distribution {
    const char* key;
    uint64_t reported;
    std::vector<std::pair<std::string, uint64_t>> buckets;  // in page order
};

// Buckets with zero count, such as "4 or more", are listed too. Bucket counts may sum past
// reported where one record falls in several buckets, as processorFeatures shows with 4 reports.
const expected_distribution expected[] = {
    {"system",
     6,
     {{"Windows 10 (10.0)", 1},
      {"Windows 11 (10.0)", 1},
      {"Windows 7 (6.1)", 1},
      {"Windows XP (5.1)", 1},
      {"Wine 8.0", 1},
      {"other", 1}}},
    {"processorVendor", 5, {{"AMD", 2}, {"Intel", 2}, {"VIA", 1}}},
    {"processorFeatures",
     4,
     {{"SSE", 4},
      {"SSE2", 4},
      {"SSE3", 4},
      {"SSSE3", 4},
      {"SSE4.1", 3},
      {"SSE4.2", 3},
      {"AVX", 3},
      {"hypervisor (virtual machine)", 1}}},
    {"monitors", 5, {{"1", 3}, {"2", 1}, {"3", 1}, {"4 or more", 0}}},
    {"screenSize", 5, {{"1024x768", 2}, {"1920x1080", 2}, {"2560x1440", 1}}},
    {"memory",
     5,
     {{"up to 1 GiB", 1},
      {"1–2 GiB", 1},
      {"2–4 GiB", 0},
      {"4–8 GiB", 1},
      {"8–16 GiB", 1},
      {"16–32 GiB", 1},
      {"32–64 GiB", 0},
      {"over 64 GiB", 0}}},
    {"systemDisk",
     5,
     {{"up to 32 GiB", 1},
      {"32–64 GiB", 0},
      {"64–128 GiB", 1},
      {"128–256 GiB", 1},
      {"256–512 GiB", 1},
      {"512 GiB–1 TiB", 1},
      {"1–2 TiB", 0},
      {"over 2 TiB", 0}}},
    {"libraryItems",
     5,
     {{"empty", 1}, {"1–99", 1}, {"100–999", 0}, {"1,000–9,999", 1}, {"10,000–99,999", 1}, {"100,000 or more", 1}}},
    {"playlists", 5, {{"none", 1}, {"1", 1}, {"2–4", 1}, {"5–9", 0}, {"10–49", 1}, {"50 or more", 1}}},
    {"playlistItems",
     5,
     {{"0", 1}, {"1–9", 1}, {"10–99", 1}, {"100–999", 1}, {"1,000–9,999", 0}, {"10,000 or more", 1}}},
    {"checkInterval",
     5,
     {{"never", 1},
      {"each 8 hours", 1},
      {"each day", 1},
      {"each 2 days", 0},
      {"each 4 days", 0},
      {"each week", 1},
      {"each 2 weeks", 0},
      {"each 3 weeks", 0},
      {"each month", 0},
      {"other", 1}}},
    {"elevation",
     4,
     {{"standard user rights", 1}, {"administrator, not elevated", 1}, {"full administrator rights", 2}}},
    {"portableMode", 5, {{"installed", 3}, {"portable", 2}}},
    {"hiddenUpdates", 5, {{"none", 2}, {"1", 1}, {"2–4", 1}, {"5–9", 0}, {"10 or more", 1}}},
};

TEST(StatisticsHttp, RecordedChecksGiveTheExpectedBucketsInStatsJson) {
    statistics_server server;
    const std::vector<JSONValuePtr> fixture = recorded_statistics();
    // Every fixture object goes through the same check route the client uses and must be answered
    // 200.
    for (const JSONValuePtr& statistics : fixture) ASSERT_EQ(200, server.post_check(statistics));
    // Not counted: checks without statistics, and one whose statistics break a rule.
    ASSERT_EQ(200, server.post_check(nullptr));
    ASSERT_EQ(200, server.post_check(nullptr));
    ASSERT_EQ(200, server.post_check(parse(R"j({"hw":{"mon":1},"extra":{}})j")));

    JSONValuePtr stats = parse(server.get_after_rebuild("/stats.json"));
    EXPECT_EQ(int64_t(fixture.size()), stats->objectMember("records")->getInteger());
    JSONValuePtr days = stats->objectMember("days");
    // All posts fall on one day, so there is a single day entry.
    ASSERT_EQ(1u, days->arraySize());
    EXPECT_EQ(int64_t(fixture.size()), days->arrayItem(0)->objectMember("records")->getInteger());
    JSONValuePtr intake = stats->objectMember("intake");
    EXPECT_EQ(int64_t(fixture.size()), intake->objectMember("stored")->getInteger());
    EXPECT_EQ(1, intake->objectMember("refused")->getInteger());
    EXPECT_EQ(0, intake->objectMember("dropped")->getInteger());

    JSONValuePtr distributions = stats->objectMember("distributions");
    // The distributions object holds exactly the listed keys, no more.
    EXPECT_EQ(std::size(expected), distributions->objectMembers().size());
    for (const expected_distribution& e : expected) {
        SCOPED_TRACE(e.key);
        JSONValuePtr d = distributions->objectMember(e.key, true);
        ASSERT_TRUE(d);
        EXPECT_EQ(int64_t(e.reported), d->objectMember("reported")->getInteger());
        std::vector<std::pair<std::string, uint64_t>> buckets;
        JSONValuePtr list = d->objectMember("buckets");
        // Buckets are gathered in array order, so both the page order and the counts are compared.
        for (size_t i = 0; i < list->arraySize(); ++i)
            buckets.emplace_back(list->arrayItem(i)->objectMember("label")->getString(),
                                 uint64_t(list->arrayItem(i)->objectMember("count")->getInteger()));
        EXPECT_EQ(e.buckets, buckets);
    }

    // The page shows the same numbers.
    std::string html = server.get_after_rebuild("/stats");
    // The same numbers must also appear in the HTML page, not only in the JSON.
    EXPECT_NE(std::string::npos, html.find("Windows 11 (10.0)</text>"));
    EXPECT_NE(std::string::npos, html.find("2 (40.0 %)"));  // AMD of 5 vendor reports
    EXPECT_NE(std::string::npos, html.find("<h2>Processor features</h2>"));
}

// Opens the database read-only and runs one statement. It joins each row's columns with "|" and
// writes NULL for null columns. It returns no rows if opening fails, and also if the statement
// does not prepare.
std::vector<std::string> database_rows(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return rows;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const unsigned char* text = sqlite3_column_text(s, i);
                row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

TEST(StatisticsHttp, DatabaseHoldsTheKeptRecordAndNothingThatIdentifies) {
    statistics_server server;
    // The client key used for the posts. Parts of it are searched for in every table below and
    // must not be found.
    const std::string key = "98765432109876543210";
    JSONValuePtr statistics = sample_statistics();
    JSONValuePtr hidden = JSONValue::newArray();
    JSONValuePtr pair = JSONValue::newArray();
    pair->arrayAppend(JSONValue::newString("hidden_secret.dll"));
    pair->arrayAppend(JSONValue::newString("4.5.6-hidden"));
    hidden->arrayAppend(pair);
    statistics->objectMember("vl")->objectSet("auh", hidden);
    // The first check carries statistics with a hidden update and a named component. The second
    // carries no statistics, and the third has a key that is not digits and is answered 400.
    ASSERT_EQ(200, server.post_check(statistics, {{"secret_component.dll", "Secret Component", "9.8.7-secret"}}, key));
    ASSERT_EQ(200, server.post_check(nullptr, {{"plain.dll", "Plain", "1"}}, key));
    // Refused checks keep nothing either, statistics or not.
    ASSERT_EQ(400, server.post_check(sample_statistics(), {}, "not digits"));
    // Flushing the recorder makes its pending records reach the database before it is read.
    server.recorder().flush();

    const std::string& db = server.database_path();
    // Every table and every column there is.
    EXPECT_EQ((std::vector<std::string>{"schema_version", "sqlite_sequence", "statistics", "statistics_batch",
                                        "statistics_count", "statistics_day", "statistics_label", "statistics_reported",
                                        "statistics_uncounted"}),
              database_rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    // The statistics table keeps only sequence, day, data and sample_key, with no column for the
    // key, address or components.
    EXPECT_EQ((std::vector<std::string>{"sequence", "day", "data", "sample_key"}),
              database_rows(db, "SELECT name FROM pragma_table_info('statistics')"));
    // The counts: per day and distribution, bucket labels only.
    EXPECT_EQ((std::vector<std::string>{"day", "records", "sampled", "sample_bytes", "sample_limit"}),
              database_rows(db, "SELECT name FROM pragma_table_info('statistics_day')"));
    EXPECT_EQ((std::vector<std::string>{"day", "distribution", "label", "n"}),
              database_rows(db, "SELECT name FROM pragma_table_info('statistics_count')"));
    EXPECT_EQ((std::vector<std::string>{"day", "distribution", "label", "n", "error"}),
              database_rows(db, "SELECT name FROM pragma_table_info('statistics_label')"));
    EXPECT_EQ((std::vector<std::string>{"day", "distribution", "n"}),
              database_rows(db, "SELECT name FROM pragma_table_info('statistics_reported')"));
    // The writer's batch ids: a random id of the server run and a counter, and the day.
    EXPECT_EQ((std::vector<std::string>{"id", "day"}),
              database_rows(db, "SELECT name FROM pragma_table_info('statistics_batch')"));
    // The records were written as one batch, and its id must be 16 lower-case hex digits followed
    // by "-1".
    std::vector<std::string> batches = database_rows(db, "SELECT id FROM statistics_batch");
    ASSERT_EQ(1u, batches.size());
    EXPECT_TRUE(std::regex_match(batches[0], std::regex("[0-9a-f]{16}-1"))) << batches[0];
    std::vector<std::string> rows = database_rows(db, "SELECT sequence, day, data FROM statistics");
    ASSERT_EQ(1u, rows.size());  // the check without "s" left no row
    std::string data = database_rows(db, "SELECT data FROM statistics")[0];
    // The kept record counts the hidden update as 1 instead of naming it.
    JSONValuePtr record = parse(data);
    EXPECT_EQ(1, record->objectMember("vl")->objectMember("auh")->getInteger());
    // (The hidden update's name and version, not the distribution "hiddenUpdates".)
    for (const char* identifying :
         {"98765432109", "secret", "Secret", "9.8.7", "hidden_", "-hidden", "4.5.6", "127.0.0.1", "plain.dll"})
        for (const char* table : {"statistics", "statistics_count", "statistics_label", "statistics_reported"})
            for (const std::string& row : database_rows(db, (std::string("SELECT * FROM ") + table).c_str()))
                EXPECT_EQ(std::string::npos, row.find(identifying)) << identifying << " in " << row;
    // Today's row shows one record, one sampled, and sample bytes equal to the stored data's
    // length.
    EXPECT_EQ((std::vector<std::string>{"1|1|" + std::to_string(data.size())}),
              database_rows(db, "SELECT records, sampled, sample_bytes FROM statistics_day"));
}

// Each hostile text is accepted and counted. The page must show it only in escaped form.
TEST(StatisticsHttp, PageEscapesHostileTexts) {
    statistics_server server;
    const char* hostile[] = {
        R"j({"os":{"ver":"wine-<script>alert(1)</script>"}})j",
        R"j({"os":{"ver":"wine-\"'&amp;<img"}})j",
        R"j({"os":{"ver":"<script>alert(2)</script>"}})j",
        R"j({"hw":{"cpu":"<b>Intel</b>","pss":"<svg onload=x>"}})j",
    };
    for (const char* text : hostile) ASSERT_EQ(200, server.post_check(parse(text)));
    std::string html = server.get_after_rebuild("/stats");
    EXPECT_EQ(std::string::npos, html.find("<script")) << html;
    EXPECT_EQ(std::string::npos, html.find("<img"));
    EXPECT_EQ(std::string::npos, html.find("<b>"));
    EXPECT_EQ(std::string::npos, html.find("onload"));
    // The label derived from the first version text appears escaped and ends after "alert".
    EXPECT_NE(std::string::npos, html.find("Wine &lt;script&gt;alert</text>"));
    // The page's one html_escape leaves the apostrophe: every attribute is in double quotes.
    EXPECT_NE(std::string::npos, html.find("Wine &quot;'&amp;amp;&lt;img</text>"));

    // The page is fetched again directly so its headers can be checked.
    httplib::Result result = server.http().client().Get("/stats");
    ASSERT_TRUE(result);
    EXPECT_EQ("text/html; charset=utf-8", result->get_header_value("Content-Type"));
    EXPECT_NE(std::string::npos, result->get_header_value("Content-Security-Policy").find("default-src 'none'"));
}

TEST(StatisticsHttp, StatisticsPathsServeGetOnly) {
    statistics_server server;
    // Each row pairs a method and path with the expected status. Near-miss paths give 404, and
    // other methods on the statistics paths give 405.
    const struct {
        const char* method;
        const char* path;
        int status;
    } cases[] = {
        {"GET", "/stats", 200},      {"HEAD", "/stats", 200},     {"GET", "/stats.json", 200},
        {"POST", "/stats", 405},     {"PUT", "/stats.json", 405}, {"DELETE", "/stats", 405},
        {"GET", "/statsXjson", 404}, {"GET", "/stats/", 404},     {"POST", "/au", 400},
    };
    for (const auto& c : cases) {
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        // Every request carries a plain-text body. POST /au with that body is answered 400, unlike
        // the 405 of the statistics paths.
        request.body = "x";
        request.set_header("Content-Type", "text/plain");
        httplib::Result result = server.http().client().send(request);
        ASSERT_TRUE(result) << c.method << " " << c.path;
        EXPECT_EQ(c.status, result->status) << c.method << " " << c.path;
        // Every 405 answer names only GET in Allow, even though HEAD on /stats is answered 200.
        if (c.status == 405) EXPECT_EQ("GET", result->get_header_value("Allow"));
    }
}

}  // namespace

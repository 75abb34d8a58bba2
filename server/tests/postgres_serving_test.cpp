// Nodes that share a PostgreSQL database, as real processes: a catalogue imported
// with the tool is served by every node within the stated time, also after
// PostgreSQL was restarted under them; the statistics they keep are exported, and
// their counts are exact, a node killed in the middle of its batches included.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "protocol/json_parser.h"
#include "server/catalogue/catalogue_json.h"
#include "server/file_io.h"
#include "server/statistics/statistics_filter.h"
#include "server/store/store_location.h"
#include "support/answer_check.h"
#include "support/client_request.h"
#include "support/postgres_cluster.h"
#include "support/recorded_statistics.h"
#include "support/sample_catalogue.h"
#include "support/sample_statistics.h"
#include "support/server_process.h"

namespace {

// The time within which every node serves a committed catalogue (server/README.md).
constexpr std::chrono::seconds change_served_within{2};
// The same after PostgreSQL comes back: the listener's longest pause before it
// connects again (server_limits::catalogue_listen_retry_last_ms), then as above.
constexpr std::chrono::seconds change_served_after_restart_within{4};

httplib::Result post_check(const server_process& server, const JSONValuePtr& statistics = nullptr) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(10, 0);
    std::string body = client_multipart_body(client_field(client_request_text(
        *client_request_document({{"vel_porter.dll", "Send to Device", "1.1.2"}}, "77", 1, statistics))));
    return client.Post("/au", body, client_content_type().c_str());
}

std::string offered_version(const server_process& server) {
    httplib::Result result = post_check(server);
    if (!result || result->status != 200) return "<no answer>";
    return open_answer(result->body)->objectMember("updates")->arrayItem(0)->objectMember("version")->getString();
}

void import_porter_version(const temporary_folder& folder, const std::string& db, const std::string& version) {
    std::vector<catalogue_entry> catalogue = sample_catalogue();
    catalogue[0].version = version;
    replace_file(folder.file("catalogue.json"), catalogue_to_json(catalogue));
    ASSERT_EQ(0, run_update_server({"catalogue", "import", "--db", db, "--from", folder.file("catalogue.json")}));
}

// Polls every node until each offers `version` or `within` has passed since `since`;
// answers the nodes that did not.
std::vector<size_t> nodes_not_serving(const std::vector<const server_process*>& nodes, const std::string& version,
                                      std::chrono::steady_clock::time_point since, std::chrono::seconds within) {
    std::vector<size_t> late;
    for (size_t i = 0; i < nodes.size(); ++i) {
        while (offered_version(*nodes[i]) != version && std::chrono::steady_clock::now() < since + within)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (offered_version(*nodes[i]) != version) late.push_back(i);
    }
    return late;
}

TEST(PostgresServing, EveryNodeServesAnImportedCatalogueWithinTheStatedTime) {
    postgres_cluster* cluster = postgres_cluster::shared();
    if (!cluster) GTEST_SKIP() << postgres_cluster::missing_reason();
    temporary_folder folder;
    const std::string db = cluster->new_migrated_database();
    import_porter_version(folder, db, "1.1.3");
    server_process a(existing_db{db}), b(existing_db{db});
    for (const server_process* node : {&a, &b})
        ASSERT_TRUE(node->wait_for_log("catalogue listener connected")) << node->log();
    EXPECT_EQ("1.1.3", offered_version(a));
    EXPECT_EQ("1.1.3", offered_version(b));

    import_porter_version(folder, db, "1.2.0");
    EXPECT_EQ(std::vector<size_t>{},
              nodes_not_serving({&a, &b}, "1.2.0", std::chrono::steady_clock::now(), change_served_within))
        << a.log() << b.log();
    EXPECT_TRUE(a.wait_for_log("change announced", 1)) << a.log();

    // PostgreSQL restarts under the nodes; a change made as soon as it is back may come
    // before a node listens again: that node reloads when it reconnects.
    cluster->stop();
    ASSERT_TRUE(a.wait_for_log("catalogue listener disconnected")) << a.log();
    EXPECT_EQ("1.2.0", offered_version(a));  // checks are still answered from memory
    cluster->start();
    import_porter_version(folder, db, "1.3.0");
    EXPECT_EQ(std::vector<size_t>{}, nodes_not_serving({&a, &b}, "1.3.0", std::chrono::steady_clock::now(),
                                                       change_served_after_restart_within))
        << a.log() << b.log();
    EXPECT_TRUE(b.wait_for_log("after a lost connection", 1)) << b.log();

    // SIGHUP still reloads.
    kill(a.pid(), SIGHUP);
    EXPECT_TRUE(a.wait_for_log("components (SIGHUP)")) << a.log();
    for (server_process* node : {&a, &b}) EXPECT_EQ(0, node->signal_and_wait(SIGTERM)) << node->log();
}

TEST(PostgresServing, StatisticsOfEveryNodeAreKeptAndExported) {
    postgres_cluster* cluster = postgres_cluster::shared();
    if (!cluster) GTEST_SKIP() << postgres_cluster::missing_reason();
    temporary_folder folder;
    const std::string db = cluster->new_migrated_database();
    import_porter_version(folder, db, "1.1.3");
    {
        server_process a(existing_db{db}), b(existing_db{db});
        for (const server_process* node : {&a, &b}) {
            ASSERT_EQ(200, post_check(*node, sample_statistics())->status);
            ASSERT_EQ(200, post_check(*node)->status);  // without statistics: nothing kept
        }
        // SIGTERM writes what is queued before the node ends.
        EXPECT_EQ(0, a.signal_and_wait(SIGTERM));
        EXPECT_EQ(0, b.signal_and_wait(SIGTERM));
        EXPECT_NE(std::string::npos, a.log().find("1 stored, 0 refused, 0 dropped (queue full), 0 failed")) << a.log();
    }
    ASSERT_EQ(0, run_update_server({"statistics", "export", "--db", db, "--to", folder.file("out.jsonl")}));
    std::istringstream lines(read_file(folder.file("out.jsonl")));
    std::string line;
    size_t count = 0;
    while (std::getline(lines, line)) {
        JSONValuePtr record = JSONParse(line.data(), line.size());
        ASSERT_TRUE(record) << line;
        if (!record->objectMember("s", true)) {  // the day's line
            EXPECT_EQ(2, record->objectMember("records")->getInteger()) << line;
            continue;
        }
        ++count;
        EXPECT_TRUE(record->objectMember("s")->objectMember("hw")) << line;
    }
    EXPECT_EQ(2u, count);
}

// Counts as the page shows them, from the database: records, then each distribution.
std::string counts_text(const statistics_tally& tally) {
    std::string text = std::to_string(tally.records());
    for (const statistics_distribution& d : tally.distributions(server_limits::statistics_labels_shown)) {
        text += "\n" + d.key + " " + std::to_string(d.reported);
        for (const statistics_bucket& b : d.buckets) text += " " + b.label + "=" + std::to_string(b.count);
    }
    return text;
}

TEST(PostgresServing, TwoNodesCountExactlyAndAKilledNodeCountsNothingTwice) {
    postgres_cluster* cluster = postgres_cluster::shared();
    if (!cluster) GTEST_SKIP() << postgres_cluster::missing_reason();
    temporary_folder folder;
    const std::string db = cluster->new_migrated_database();
    import_porter_version(folder, db, "1.1.3");
    // Node a gets the recorded objects with one monitor (or none), node b one object with two, so
    // that the counts tell the nodes' records apart.
    std::vector<JSONValuePtr> to_a = recorded_statistics();
    for (JSONValuePtr& s : to_a)
        if (JSONValuePtr hw = s->objectMember("hw", true)) hw->objectSet("mon", JSONValue::newInteger(1));
    JSONValuePtr to_b = sample_statistics();
    to_b->objectMember("hw")->objectSet("mon", JSONValue::newInteger(2));
    const std::string b_record = *keep_statistics(*to_b).record;

    statistics_tally from_a;
    size_t answered_b = 0;
    {
        server_process a(existing_db{db}), b(existing_db{db});
        std::atomic<size_t> b_count{0};
        std::thread b_client([&] {
            httplib::Client client("127.0.0.1", b.port());
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            std::string body = client_multipart_body(client_field(client_request_text(
                *client_request_document({{"vel_porter.dll", "Send to Device", "1.1.2"}}, "77", 1, to_b))));
            for (;;) {
                httplib::Result result = client.Post("/au", body, client_content_type().c_str());
                if (!result || result->status != 200) return;
                ++b_count;
            }
        });
        httplib::Client client("127.0.0.1", a.port());
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        for (size_t i = 0; i < 1500; ++i) {
            const JSONValuePtr& s = to_a[i % to_a.size()];
            std::string body = client_multipart_body(client_field(client_request_text(
                *client_request_document({{"vel_porter.dll", "Send to Device", "1.1.2"}}, "77", 1, s))));
            httplib::Result result = client.Post("/au", body, client_content_type().c_str());
            ASSERT_TRUE(result && result->status == 200) << i;
            from_a.add_record(*keep_statistics(*s).record);
            // Node b dies in the middle of its checks, its writer in or between batches.
            if (i == 750) {
                kill(b.pid(), SIGKILL);
            }
        }
        b_client.join();
        answered_b = b_count;
        EXPECT_EQ(0, a.signal_and_wait(SIGTERM)) << a.log();
        EXPECT_NE(std::string::npos, a.log().find("\"1500 stored, 0 refused")) << a.log();
    }
    ASSERT_GT(answered_b, 0u);

    std::vector<statistics_day> days;
    statistics_tally counted = open_statistics_store(locate_stores(db))->counts(0, days);
    // Node b's records that reached the database: never more than it answered, and no
    // fewer than it answered less what it can hold unwritten (its queue and a batch).
    uint64_t from_b = 0;
    for (const statistics_distribution& d : counted.distributions(100))
        if (d.key == "monitors")
            for (const statistics_bucket& bucket : d.buckets)
                if (bucket.label == "2") from_b = bucket.count;
    EXPECT_LE(from_b, answered_b);
    EXPECT_GE(from_b + server_limits::statistics_queue_records + server_limits::statistics_batch_records, answered_b);
    // Everything else exact: a's records, and b's as many times as they were counted.
    statistics_tally expected = from_a;
    for (uint64_t i = 0; i < from_b; ++i) expected.add_record(b_record);
    EXPECT_EQ(counts_text(expected), counts_text(counted));
    uint64_t per_day = 0;
    for (const statistics_day& d : days) per_day += d.records;
    EXPECT_EQ(1500 + from_b, per_day);
}

}  // namespace

// Nodes that share a PostgreSQL database, as real processes: a catalogue imported
// with the tool is served by every node within the stated time, also after
// PostgreSQL was restarted under them; the statistics they keep are exported.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "protocol/json_parser.h"
#include "server/catalogue/catalogue_json.h"
#include "server/file_io.h"
#include "support/answer_check.h"
#include "support/client_request.h"
#include "support/postgres_cluster.h"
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

}  // namespace

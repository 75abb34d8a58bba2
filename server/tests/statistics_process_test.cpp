// The statistics of the update-server program as an operator meets them: the store
// beside the catalogue, the records still queued written at SIGTERM, the page served,
// and the export command.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <sstream>

#include "protocol/json_parser.h"
#include "server/catalogue/catalogue_json.h"
#include "server/file_io.h"
#include "support/client_request.h"
#include "support/sample_catalogue.h"
#include "support/sample_statistics.h"
#include "support/server_process.h"

namespace {

int post_check(const server_process& server, const JSONValuePtr& statistics) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(30, 0);
    std::string body = client_multipart_body(client_field(client_request_text(
        *client_request_document({{"vel_porter.dll", "Send to Device", "1.1.2"}}, "77", 1, statistics))));
    httplib::Result result = client.Post("/au", body, client_content_type().c_str());
    return result ? result->status : -1;
}

TEST(StatisticsProcess, KeptBesideTheCatalogueWrittenAtStopAndExported) {
    server_process server(catalogue_to_json(sample_catalogue()));
    ASSERT_EQ(200, post_check(server, sample_statistics()));
    ASSERT_EQ(200, post_check(server, sample_statistics()));
    ASSERT_EQ(200, post_check(server, nullptr));
    httplib::Client client("127.0.0.1", server.port());
    httplib::Result page = client.Get("/stats");
    ASSERT_TRUE(page);
    EXPECT_EQ(200, page->status);
    EXPECT_NE(std::string::npos, page->body.find("Tendwell usage statistics"));
    ASSERT_EQ(0, server.signal_and_wait(SIGTERM));
    EXPECT_NE(std::string::npos, server.log().find("\"event\":\"statistics\",\"detail\":\"2 stored, 0 refused"))
        << server.log();

    const std::string database = server.folder().file("statistics.db");
    ASSERT_TRUE(file_exists(database));
    const std::string exported = server.folder().file("statistics.jsonl");
    ASSERT_EQ(0, run_update_server({"statistics", "export", "--db", database, "--to", exported}));
    std::istringstream lines(read_file(exported));
    std::string line;
    size_t count = 0;
    size_t headers = 0;
    while (std::getline(lines, line)) {
        JSONValuePtr record = JSONParse(line.data(), line.size());
        EXPECT_EQ(10u, record->objectMember("day")->getString().size()) << line;  // YYYY-MM-DD
        if (!record->objectMember("s", true)) {
            // The day's line: its true count and its sample's size, before its records.
            ++headers;
            EXPECT_EQ(0u, count) << line;
            EXPECT_EQ(2, record->objectMember("records")->getInteger()) << line;
            EXPECT_EQ(2, record->objectMember("sampled")->getInteger()) << line;
            continue;
        }
        ++count;
        EXPECT_EQ(2, record->objectMember("s")->objectMember("vl")->objectMember("auh")->getInteger()) << line;
    }
    EXPECT_EQ(1u, headers);
    EXPECT_EQ(2u, count);
    // A file that is not there is an error, not a new empty store.
    EXPECT_EQ(1, run_update_server({"statistics", "export", "--db", server.folder().file("none.db")}));
    EXPECT_FALSE(file_exists(server.folder().file("none.db")));
}

}  // namespace

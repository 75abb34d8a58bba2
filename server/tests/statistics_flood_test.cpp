// A flood of maximal statistics records from one address, through the program as
// an operator runs it: the earlier days' counts and samples stay exactly as they
// were, the flood is counted exactly, and its day's sample stays within its bounds.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <map>
#include <sstream>

#include "protocol/json_parser.h"
#include "server/catalogue/catalogue_json.h"
#include "server/file_io.h"
#include "server/statistics/statistics_filter.h"
#include "server/statistics/statistics_store.h"
#include "server/statistics/utc_day.h"
#include "support/client_request.h"
#include "support/recorded_statistics.h"
#include "support/sample_catalogue.h"
#include "support/sample_statistics.h"
#include "support/server_process.h"

namespace {

// The sample object with a provider's values of the longest texts, as many as keep
// the record just under the record limit.
JSONValuePtr maximal_statistics() {
    // Adds one provider value at a time, each a text of max_statistics_text_bytes bytes, and
    // reruns keep_statistics after every addition. The loop stops after the first addition that
    // gets the object refused or takes the record past the record limit less 300 bytes, and that
    // value stays in place.
    JSONValuePtr statistics = sample_statistics();
    JSONValuePtr values = JSONValue::newObject();
    JSONValuePtr cust = JSONValue::newObject();
    // The provider key is 32 upper-case hex digits, the form the filter keeps.
    cust->objectSet("0123456789ABCDEF0123456789ABCDEF", values);
    statistics->objectSet("cust", cust);
    const std::string text(server_limits::max_statistics_text_bytes, 'f');
    for (size_t i = 0; i < server_limits::max_statistics_provider_values; ++i) {
        values->objectSet(("v" + std::to_string(i)).c_str(), JSONValue::newString(text));
        kept_statistics kept = keep_statistics(*statistics);
        if (!kept.record || kept.record->size() > server_limits::max_statistics_record_bytes - 300) break;
    }
    return statistics;
}

// Writes the total record count, then "day:records" for each day, then one line per distribution
// with its key, reported count and "label=count" buckets. The test builds the same text from an
// expected tally, so the two compare as one string.
std::string counts_text(const statistics_store& store) {
    std::vector<statistics_day> days;
    statistics_tally tally = store.counts(0, days);
    std::string text = std::to_string(tally.records());
    for (const statistics_day& d : days) text += " " + std::to_string(d.day) + ":" + std::to_string(d.records);
    for (const statistics_distribution& d : tally.distributions(server_limits::statistics_labels_shown)) {
        text += "\n" + d.key + " " + std::to_string(d.reported);
        for (const statistics_bucket& b : d.buckets) text += " " + b.label + "=" + std::to_string(b.count);
    }
    return text;
}

TEST(StatisticsFlood, MaximalRecordsFromOneAddressLeaveEarlierDaysAsTheyWere) {
    temporary_folder folder;
    const std::string database = folder.file("statistics.db");
    // The day is taken before the flood and checked again after it, since the expected days are
    // counted back from it.
    const int64_t today = utc_day_now();
    // Two earlier days of ordinary records.
    std::vector<statistics_record> earlier;
    statistics_tally expected;
    // Each earlier record is the kept form of a recorded fixture object, and each is also added to
    // the expected tally.
    for (int64_t day : {today - 2, today - 1})
        for (const JSONValuePtr& s : recorded_statistics()) {
            earlier.push_back({0, day, *keep_statistics(*s).record});
            expected.add_record(earlier.back().data);
        }
    open_sqlite_statistics_store(database)->append(earlier, today);
    // A snapshot of every stored record, taken before the server runs, for the record-for-record
    // comparison later.
    const std::vector<statistics_record> sample_before = open_sqlite_statistics_store(database)->read({});

    const JSONValuePtr flood = maximal_statistics();
    const std::string flood_record = *keep_statistics(*flood).record;
    // The flood record must come within 600 bytes of the record limit.
    ASSERT_GT(flood_record.size(), server_limits::max_statistics_record_bytes - 600);
    // More than the day's byte bound holds.
    const size_t checks = server_limits::statistics_sample_bytes_per_day / flood_record.size() + 100;
    // The body is built once and posted for every check: one component and the flood statistics.
    const std::string body = client_multipart_body(client_field(client_request_text(
        *client_request_document({{"vel_porter.dll", "Send to Device", "1.1.2"}}, "77", 1, flood))));
    size_t answered = 0;
    {
        // The server lives only inside this block, so it has stopped before the database is opened
        // again.
        server_process server(catalogue_to_json(sample_catalogue()), {"--stats-db", database});
        httplib::Client client("127.0.0.1", server.port());
        // Keep-alive sends every post over one connection from the loopback address.
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        for (size_t i = 0; i < checks; ++i) {
            httplib::Result result = client.Post("/au", body, client_content_type().c_str());
            if (result && result->status == 200) ++answered;
        }
        // The log is read only after the process has exited on SIGTERM with status 0. It must
        // report exactly the answered count stored and none refused.
        ASSERT_EQ(0, server.signal_and_wait(SIGTERM));
        ASSERT_NE(std::string::npos, server.log().find("\"" + std::to_string(answered) + " stored, 0 refused"))
            << server.log().substr(server.log().size() - 2000);
    }
    ASSERT_EQ(checks, answered);
    // When the UTC day changed mid-flood, records may span two days, and the expected day list
    // would be wrong.
    if (utc_day_now() != today)
        GTEST_SKIP() << "the UTC day changed during the flood: its days are not the ones assumed";

    std::unique_ptr<statistics_store> store = open_sqlite_statistics_store(database);
    // The earlier days' sample, record for record.
    std::vector<statistics_record> earlier_now;
    // Only records from before today are compared with the snapshot; today's belong to the flood.
    for (const statistics_record& r : store->read({}))
        if (r.day < today) earlier_now.push_back(r);
    ASSERT_EQ(sample_before.size(), earlier_now.size());
    for (size_t i = 0; i < sample_before.size(); ++i) {
        // Sequence numbers and data must both match in the same order, so the flood neither
        // rewrote nor reordered earlier rows.
        EXPECT_EQ(sample_before[i].sequence, earlier_now[i].sequence);
        EXPECT_EQ(sample_before[i].data, earlier_now[i].data);
    }
    // Every count: the earlier days' as they were, and the flood's exactly.
    for (size_t i = 0; i < answered; ++i) expected.add_record(flood_record);
    std::vector<statistics_day> days = {
        {today - 2, recorded_statistics().size()}, {today - 1, recorded_statistics().size()}, {today, answered}};
    std::string expected_text = std::to_string(expected.records());
    for (const statistics_day& d : days) expected_text += " " + std::to_string(d.day) + ":" + std::to_string(d.records);
    for (const statistics_distribution& d : expected.distributions(server_limits::statistics_labels_shown)) {
        expected_text += "\n" + d.key + " " + std::to_string(d.reported);
        for (const statistics_bucket& b : d.buckets) expected_text += " " + b.label + "=" + std::to_string(b.count);
    }
    EXPECT_EQ(expected_text, counts_text(*store));
    // Today's sample: within the day's bytes, so fewer records than the flood.
    std::vector<statistics_day_extent> extents = store->days();
    ASSERT_EQ(3u, extents.size());
    EXPECT_LE(extents[2].sample_bytes, server_limits::statistics_sample_bytes_per_day);
    // With about 100 more records sent than the bound holds, the sample keeps fewer than were
    // answered, but no fewer than answered less 200.
    EXPECT_LT(extents[2].sampled, answered);
    EXPECT_GT(extents[2].sampled, answered - 200);

    // The export states each day's true count and sample size, then the sample.
    ASSERT_EQ(0, run_update_server({"statistics", "export", "--db", database, "--to", folder.file("out.jsonl")}));
    std::istringstream lines(read_file(folder.file("out.jsonl")));
    std::string line;
    std::vector<std::string> day_lines;
    std::map<std::string, size_t> records_per_day;
    // Lines with an "s" member are sample records and must follow their own day's line. Every
    // other line states a day's records and sampled counts, in the same order as days() lists the
    // extents.
    while (std::getline(lines, line)) {
        JSONValuePtr object = JSONParse(line.data(), line.size());
        const std::string day = object->objectMember("day")->getString();
        if (object->objectMember("s", true)) {
            ASSERT_FALSE(day_lines.empty());
            EXPECT_EQ(day_lines.back(), day) << "a record after another day's line";
            ++records_per_day[day];
            continue;
        }
        day_lines.push_back(day);
        const int64_t records = object->objectMember("records")->getInteger();
        const int64_t sampled = object->objectMember("sampled")->getInteger();
        const statistics_day_extent& extent = extents[day_lines.size() - 1];
        EXPECT_EQ(utc_day_text(extent.day), day);
        EXPECT_EQ(static_cast<int64_t>(extent.records), records) << day;
        EXPECT_EQ(static_cast<int64_t>(extent.sampled), sampled) << day;
    }
    ASSERT_EQ(3u, day_lines.size());
    // The number of sample lines under each day equals that day's sampled count.
    for (const statistics_day_extent& e : extents) EXPECT_EQ(e.sampled, records_per_day[utc_day_text(e.day)]);
}

}  // namespace

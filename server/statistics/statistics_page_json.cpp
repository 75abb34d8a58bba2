/*
 * Renders a statistics summary and the page facts as one JSON document. The root holds the
 * generation time, the page's day span, the total record count, the per-day record counts with
 * each day as UTC text, the distributions, and the four intake counters. distribution_json builds
 * one distribution object, and statistics_page_json assembles the rest and serializes the tree
 * with JSONWriteStrict. Of the day settings in the facts, only retention_days is written out.
 */
#include "protocol/json_writer.h"
#include "server/statistics/statistics_page.h"
#include "server/statistics/utc_day.h"

namespace {

// Every counter goes out as a JSON integer, so the unsigned value is cast to int64_t for
// newInteger.
JSONValuePtr count(uint64_t value) { return JSONValue::newInteger(static_cast<int64_t>(value)); }

JSONValuePtr distribution_json(const statistics_distribution& d) {
    JSONValuePtr buckets = JSONValue::newArray();
    // Buckets keep the order the tally produced. For open sets that is the most counted label
    // first, with "other" last.
    for (const statistics_bucket& b : d.buckets) {
        JSONValuePtr bucket = JSONValue::newObject();
        bucket->objectSet("label", JSONValue::newString(b.label));
        bucket->objectSet("count", count(b.count));
        buckets->arrayAppend(bucket);
    }
    JSONValuePtr object = JSONValue::newObject();
    object->objectSet("title", JSONValue::newString(d.title));
    object->objectSet("note", JSONValue::newString(d.note));
    object->objectSet("reported", count(d.reported));
    // When this is true, one record may count in several buckets, so the bucket counts need not
    // add up to reported.
    object->objectSet("severalPerRecord", JSONValue::newBoolean(d.several_per_record));
    object->objectSet("buckets", buckets);
    return object;
}

}  // namespace

std::string statistics_page_json(const statistics_summary& summary, const statistics_page_facts& facts) {
    JSONValuePtr days = JSONValue::newArray();
    for (const statistics_day& d : summary.days) {
        JSONValuePtr day = JSONValue::newObject();
        day->objectSet("day", JSONValue::newString(utc_day_text(d.day)));
        day->objectSet("records", count(d.records));
        days->arrayAppend(day);
    }
    JSONValuePtr distributions = JSONValue::newObject();
    for (const statistics_distribution& d : summary.distributions)
        distributions->objectSet(d.key.c_str(), distribution_json(d));
    JSONValuePtr intake = JSONValue::newObject();
    intake->objectSet("stored", count(facts.intake.stored));
    intake->objectSet("refused", count(facts.intake.refused));
    intake->objectSet("dropped", count(facts.intake.dropped));
    intake->objectSet("failed", count(facts.intake.failed));

    JSONValuePtr root = JSONValue::newObject();
    root->objectSet("generated", JSONValue::newString(facts.generated));
    // This is the publisher's page_days, the span the day list covers.
    root->objectSet("retentionDays", JSONValue::newInteger(facts.retention_days));
    root->objectSet("records", count(summary.records));
    root->objectSet("days", days);
    root->objectSet("distributions", distributions);
    root->objectSet("intake", intake);
    std::string text;
    JSONWriteStrict(*root, text);
    // The document ends with a newline, so the served body ends with a complete line.
    return text + "\n";
}

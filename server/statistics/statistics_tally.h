// Counts of statistics records in the distributions of statistics_buckets.h: a batch
// of records counted in memory before it is added to the store's counters, and the
// counters read back for the public page. Tallies are added together.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/json_value.h"
#include "server/statistics/statistics_filter.h"

struct statistics_bucket {
    std::string label;
    uint64_t count = 0;
};

struct statistics_distribution {
    std::string key, title, note;
    bool several_per_record = false;
    uint64_t reported = 0;  // records that report the member
    std::vector<statistics_bucket> buckets;
};

struct statistics_day {
    int64_t day = 0;  // days since 1970-01-01
    uint64_t records = 0;
};

struct statistics_summary {
    uint64_t records = 0;
    std::vector<statistics_distribution> distributions;  // in the order of distribution_rules()
    std::vector<statistics_day> days;                    // days with records, ascending
};

// What one record counts under: the rules it reports (bit i for distribution_rules()[i])
// and its labels. Computed where the record is at hand as a value (the request
// thread), so that the writer adds it without reading the record's text again.
struct statistics_labels {
    uint64_t reported = 0;
    std::vector<std::pair<uint8_t, std::string>> labels;  // rule index, label
};

// From the listed members of a kept record (keep_statistics gives them).
statistics_labels classify_record(const statistics_record_members& record);
statistics_labels classify_record(const JSONValue& record);
// From the record's text; a text that cannot be read reports nothing.
statistics_labels classify_record_text(std::string_view data);

class statistics_tally {
public:
    struct rule_counts {
        uint64_t reported = 0;
        std::map<std::string, uint64_t> labels;  // every label, uncapped
    };

    statistics_tally();

    // Counts one kept record (its JSON text). A record that cannot be read counts as a
    // record that reports nothing.
    void add_record(std::string_view data) { add_labels(classify_record_text(data)); }
    // Counts one record by its labels.
    void add_labels(const statistics_labels& record);
    void add(const statistics_tally& other);
    // Counts read from a store: `rule` indexes distribution_rules().
    void add_records(uint64_t records) { m_records += records; }
    void add_reported(size_t rule, uint64_t reported) { m_counts[rule].reported += reported; }
    void add_label(size_t rule, const std::string& label, uint64_t count) { m_counts[rule].labels[label] += count; }

    uint64_t records() const { return m_records; }
    const std::vector<rule_counts>& rules() const { return m_counts; }

    // The distributions: fixed buckets in their order ("other" only when it counts
    // something); open sets most frequent first (ties by label), the first `shown`
    // labels, and "other" for the rest of the records that report the member (so an
    // open set's labels need not all be counted: the reported total is exact).
    std::vector<statistics_distribution> distributions(size_t shown) const;

private:
    uint64_t m_records = 0;
    std::vector<rule_counts> m_counts;  // one per distribution rule
};

// The index in distribution_rules() of the rule named `key`; the rules' count when none is.
size_t distribution_rule_index(const std::string& key);

/*
 * Counts classified statistics records per distribution rule and turns the counts into bucket
 * lists for the page. classify_record runs every rule over a record's listed members, setting bit
 * i of reported when rule i applies and pairing each label with its rule index. add_labels folds
 * one such result into the tally, and add merges another tally. distributions yields, per rule,
 * either fixed buckets in rule order or, for open sets, the most frequent labels plus an "other"
 * remainder. m_counts has one entry per rule, so a rule's index ties its bit, its labels and its
 * counts together.
 */
#include "server/statistics/statistics_tally.h"

#include <algorithm>
#include <stdexcept>

#include "protocol/json_parser.h"
#include "server/statistics/statistics_buckets.h"

statistics_tally::statistics_tally() : m_counts(distribution_rules().size()) {}

statistics_labels classify_record(const statistics_record_members& record) {
    const std::vector<distribution_rule>& rules = distribution_rules();
    // reported is a 64-bit mask and the rule index is stored in a uint8_t, so more than 64 rules
    // cannot be marked.
    if (rules.size() > 64) throw std::logic_error("more distribution rules than bits to mark them");
    statistics_labels result;
    std::vector<std::string> labels;
    for (size_t i = 0; i < rules.size(); ++i) {
        labels.clear();
        // A rule that does not apply adds neither a bit nor labels. Clearing labels first keeps
        // one rule's labels from carrying over to the next.
        if (!rules[i].classify(record, labels)) continue;
        result.reported |= uint64_t(1) << i;
        for (std::string& label : labels) result.labels.emplace_back(static_cast<uint8_t>(i), std::move(label));
    }
    return result;
}

statistics_labels classify_record_text(std::string_view data) {
    JSONValuePtr record;
    try {
        record = JSONParse(data.data(), data.size());
    } catch (const JSONParserException&) {
        // Unparsable text classifies as nothing reported rather than raising an error.
        return {};
    }
    return record ? classify_record(*record) : statistics_labels{};
}

statistics_labels classify_record(const JSONValue& record) { return classify_record(listed_members(record)); }

void statistics_tally::add_labels(const statistics_labels& record) {
    ++m_records;
    for (size_t i = 0; i < m_counts.size() && i < 64; ++i)
        if (record.reported >> i & 1) ++m_counts[i].reported;
    for (const auto& [rule, label] : record.labels)
        if (rule < m_counts.size()) ++m_counts[rule].labels[label];
}

void statistics_tally::add(const statistics_tally& other) {
    m_records += other.m_records;
    for (size_t i = 0; i < m_counts.size(); ++i) {
        m_counts[i].reported += other.m_counts[i].reported;
        // Both tallies size m_counts from distribution_rules(), so their indexes line up.
        for (const auto& [label, count] : other.m_counts[i].labels) m_counts[i].labels[label] += count;
    }
}

namespace {

uint64_t count_of(const std::map<std::string, uint64_t>& labels, const std::string& label) {
    auto it = labels.find(label);
    return it == labels.end() ? 0 : it->second;
}

std::vector<statistics_bucket> fixed_buckets(const distribution_rule& rule,
                                             const std::map<std::string, uint64_t>& labels) {
    std::vector<statistics_bucket> buckets;
    for (const std::string& label : rule.labels) {
        uint64_t count = count_of(labels, label);
        // Each listed label is shown even at zero, except "other", which appears only when it
        // counted something.
        if (label != other_label || count > 0) buckets.push_back({label, count});
    }
    return buckets;
}

// An open set's records report one label each: what the shown labels do not count is
// "other" (labels past the shown ones, labels without a slot, and "other" itself).
std::vector<statistics_bucket> open_buckets(const std::map<std::string, uint64_t>& labels, uint64_t reported,
                                            size_t shown) {
    std::vector<statistics_bucket> buckets;
    for (const auto& [label, count] : labels)
        if (label != other_label && count > 0) buckets.push_back({label, count});
    // The sort is stable, so ties keep the map's alphabetical order. For example, with {a:5, b:9,
    // c:5}, shown 2 and reported 20, the buckets are b 9, a 5 and other 6.
    std::stable_sort(buckets.begin(), buckets.end(),
                     [](const statistics_bucket& a, const statistics_bucket& b) { return a.count > b.count; });
    if (buckets.size() > shown) buckets.resize(shown);
    uint64_t counted = 0;
    for (const statistics_bucket& b : buckets) counted += b.count;
    // If the label counts exceed reported, "other" is zero instead of wrapping around.
    uint64_t other = reported > counted ? reported - counted : 0;
    if (other > 0) buckets.push_back({other_label, other});
    return buckets;
}

}  // namespace

std::vector<statistics_distribution> statistics_tally::distributions(size_t shown) const {
    const std::vector<distribution_rule>& rules = distribution_rules();
    std::vector<statistics_distribution> result;
    for (size_t i = 0; i < rules.size(); ++i) {
        statistics_distribution d;
        d.key = rules[i].key;
        d.title = rules[i].title;
        d.note = rules[i].note;
        d.several_per_record = rules[i].several_per_record;
        d.reported = m_counts[i].reported;
        // A rule without fixed labels is an open set.
        d.buckets = rules[i].labels.empty() ? open_buckets(m_counts[i].labels, m_counts[i].reported, shown)
                                            : fixed_buckets(rules[i], m_counts[i].labels);
        result.push_back(std::move(d));
    }
    return result;
}

size_t distribution_rule_index(const std::string& key) {
    const std::vector<distribution_rule>& rules = distribution_rules();
    for (size_t i = 0; i < rules.size(); ++i)
        if (key == rules[i].key) return i;
    // An unknown key answers rules.size(), one past the last valid index.
    return rules.size();
}

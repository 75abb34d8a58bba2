/*
 * Checks a served statistics page against the counts a statistics_generator kept.
 * compare_statistics_page parses the page, then compares the total records and the per-day record
 * counts. For every modelled distribution it also compares the reported count and the bucket list.
 * expected_buckets rebuilds how the page folds open sets into "other" under the limits in
 * page_rules. Each mismatch becomes one line in the result and comparing goes on, so one run lists
 * every difference.
 */
#include "statistics_page_check.h"

#include <algorithm>
#include <map>
#include <utility>

#include "protocol/json_parser.h"
#include "server/statistics/utc_day.h"

namespace {

using bucket_list = std::vector<std::pair<std::string, uint64_t>>;

const char other[] = "other";

// Most frequent first, ties by byte order of the label.
bucket_list by_frequency(const std::map<std::string, uint64_t>& labels) {
    // Example: {b: 5, a: 5, c: 7, other: 2} gives c, a, b. The map hands labels over in byte order
    // and stable_sort keeps that order among equal counts; "other" is left out so callers can put
    // it last.
    bucket_list sorted;
    for (const auto& entry : labels)
        if (entry.first != other) sorted.push_back(entry);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return sorted;
}

uint64_t count_of(const std::map<std::string, uint64_t>& labels, const std::string& label) {
    auto it = labels.find(label);
    return it == labels.end() ? 0 : it->second;
}

// The buckets the page should show for one distribution.
bucket_list expected_buckets(const statistics_generator& generator, const std::string& key, page_rules rules) {
    const std::vector<std::string>& fixed = generator.fixed_labels(key);
    std::map<std::string, uint64_t> total;
    for (const auto& [day, counts] : generator.counts()) {
        auto found = counts.distributions.find(key);
        if (found == counts.distributions.end()) continue;
        const std::map<std::string, uint64_t>& labels = found->second.labels;
        // A fixed set just sums each label over all days; the shown order comes from the fixed
        // list below.
        if (!fixed.empty()) {
            for (const auto& [label, count] : labels) total[label] += count;
            continue;
        }
        // An open set: the day's slots go to its most frequent labels.
        bucket_list ranked = by_frequency(labels);
        uint64_t day_other = count_of(labels, other);
        // With labels_per_day 2 and a day of A 10, B 7, C 3 and other 1, A and B keep 10 and 7,
        // and the day's other becomes 4.
        for (size_t i = 0; i < ranked.size(); ++i) {
            if (i < rules.labels_per_day)
                total[ranked[i].first] += ranked[i].second;
            else
                day_other += ranked[i].second;
        }
        // Only a nonzero other is added, so a zero never becomes a bucket.
        if (day_other > 0) total[other] += day_other;
    }
    bucket_list shown;
    if (!fixed.empty()) {
        // Every fixed label is shown, even with count 0, but "other" appears only when something
        // fell there.
        for (const std::string& label : fixed) {
            uint64_t count = count_of(total, label);
            if (label != other || count > 0) shown.emplace_back(label, count);
        }
        return shown;
    }
    // Across days the labels are ranked again: the first labels_shown keep their names, and the
    // rest join "other", which goes last.
    bucket_list ranked = by_frequency(total);
    uint64_t rest = count_of(total, other);
    for (size_t i = 0; i < ranked.size(); ++i) {
        if (i < rules.labels_shown)
            shown.push_back(ranked[i]);
        else
            rest += ranked[i].second;
    }
    if (rest > 0) shown.emplace_back(other, rest);
    return shown;
}

class comparer {
public:
    explicit comparer(page_comparison& result) : m_result(result) {}

    // Every call counts as one comparison, found or not; a missing or non-integer value is one
    // difference.
    void number(const std::string& where, const JSONValuePtr& page_value, uint64_t expected) {
        ++m_result.compared;
        if (!page_value || page_value->kind() != JSONValue::Integer) {
            differ(where + ": missing on the page, expected " + std::to_string(expected));
            return;
        }
        int64_t shown = page_value->getInteger();
        // A negative value never matches, and it is tested before the cast so it cannot wrap into
        // a large number.
        if (shown < 0 || static_cast<uint64_t>(shown) != expected)
            differ(where + ": page " + std::to_string(shown) + ", expected " + std::to_string(expected));
    }
    void differ(const std::string& line) { m_result.differences.push_back(line); }

private:
    page_comparison& m_result;
};

// Answers null for anything not an object, so a missing part of the page flows down as null and is
// reported as missing instead of being read.
JSONValuePtr member(const JSONValuePtr& object, const char* name) {
    if (!object || object->kind() != JSONValue::Object) return nullptr;
    return object->objectMember(name, true);
}

// Zero for a missing or non-array value, so the loops that use it compare nothing.
size_t items(const JSONValuePtr& array) { return array && array->kind() == JSONValue::Array ? array->arraySize() : 0; }

std::string text_of(const JSONValuePtr& value) {
    return value && value->kind() == JSONValue::String ? value->getString() : std::string("(no text)");
}

void compare_days(comparer& compare, const JSONValuePtr& page, const generated_counts& counts) {
    JSONValuePtr days = member(page, "days");
    std::vector<std::pair<int64_t, uint64_t>> expected;
    // Days with no records are left out; the map yields days in ascending order, which is the
    // order the page must use.
    for (const auto& [day, counted] : counts)
        if (counted.records > 0) expected.emplace_back(day, counted.records);
    if (items(days) != expected.size())
        compare.differ("days: page lists " + std::to_string(items(days)) + ", expected " +
                       std::to_string(expected.size()));
    // On a length mismatch the common prefix is still compared item by item.
    for (size_t i = 0; i < expected.size() && i < items(days); ++i) {
        std::string day = utc_day_text(expected[i].first);
        if (text_of(member(days->arrayItem(i), "day")) != day)
            compare.differ("days[" + std::to_string(i) + "]: page " + text_of(member(days->arrayItem(i), "day")) +
                           ", expected " + day);
        compare.number("days " + day, member(days->arrayItem(i), "records"), expected[i].second);
    }
}

void compare_distribution(comparer& compare, const JSONValuePtr& page_distributions,
                          const statistics_generator& generator, const std::string& key, page_rules rules) {
    JSONValuePtr shown = member(page_distributions, key.c_str());
    if (!shown) {
        compare.differ(key + ": missing on the page");
        return;
    }
    // reported is summed over all days for this key.
    uint64_t reported = 0;
    for (const auto& [day, counts] : generator.counts()) {
        auto found = counts.distributions.find(key);
        if (found != counts.distributions.end()) reported += found->second.reported;
    }
    compare.number(key + " reported", member(shown, "reported"), reported);
    bucket_list expected = expected_buckets(generator, key, rules);
    JSONValuePtr buckets = member(shown, "buckets");
    if (items(buckets) != expected.size())
        compare.differ(key + ": page shows " + std::to_string(items(buckets)) + " buckets, expected " +
                       std::to_string(expected.size()));
    // Buckets are compared by position, label and count separately, so one shifted bucket also
    // shows up as differing labels after it.
    for (size_t i = 0; i < expected.size() && i < items(buckets); ++i) {
        JSONValuePtr bucket = buckets->arrayItem(i);
        std::string label = text_of(member(bucket, "label"));
        if (label != expected[i].first)
            compare.differ(key + " bucket " + std::to_string(i) + ": page \"" + label + "\", expected \"" +
                           expected[i].first + "\"");
        compare.number(key + " \"" + expected[i].first + "\"", member(bucket, "count"), expected[i].second);
    }
}

}  // namespace

page_comparison compare_statistics_page(const std::string& stats_json, const statistics_generator& generator,
                                        page_rules rules) {
    page_comparison result;
    comparer compare(result);
    JSONValuePtr page;
    try {
        // On a parse failure only this one difference is returned, and compared stays 0.
        page = JSONParse(stats_json.data(), stats_json.size());
    } catch (const JSONParserException& e) {
        compare.differ(std::string("the page is not JSON: ") + e.what());
        return result;
    }
    uint64_t records = 0;
    for (const auto& entry : generator.counts()) records += entry.second.records;
    compare.number("records", member(page, "records"), records);
    compare_days(compare, page, generator.counts());
    JSONValuePtr distributions = member(page, "distributions");
    std::vector<std::string> keys = generator.keys();
    for (const std::string& key : keys) compare_distribution(compare, distributions, generator, key, rules);
    // Distributions the page has but the generator lacks are reported as well, so both sides must
    // list the same keys.
    if (distributions && distributions->kind() == JSONValue::Object)
        for (const auto& entry : distributions->objectMembers())
            if (std::find(keys.begin(), keys.end(), entry.first) == keys.end())
                compare.differ(entry.first + ": on the page, but the generator does not model it");
    return result;
}

// Counts of a set of kept records in the distributions of statistics_buckets.h, and
// the summary the public page shows. Tallies of days are added together for the page.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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

class statistics_tally {
public:
    statistics_tally();

    // Counts one kept record (its JSON text). A record that cannot be read counts as a
    // record that reports nothing. Open sets count at most `labels_per_open_set`
    // distinct labels; later new ones count as "other".
    void add_record(std::string_view data, size_t labels_per_open_set);
    void add(const statistics_tally& other);
    uint64_t records() const { return m_records; }

    // The distributions: fixed buckets in their order ("other" only when it counts
    // something); open sets most frequent first (ties by label), the first `shown`
    // labels and the rest summed as "other".
    std::vector<statistics_distribution> distributions(size_t shown) const;

private:
    struct counts {
        uint64_t reported = 0;
        std::map<std::string, uint64_t> labels;
    };
    uint64_t m_records = 0;
    std::vector<counts> m_counts;  // one per distribution rule
};

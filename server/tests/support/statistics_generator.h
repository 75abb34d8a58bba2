// Realistic statistics objects ("s" of a check) for the scale tests and benchmarks,
// and the exact counts the public page should show for them.
//
// Each distribution of the page is modelled on its own: whether a record reports the
// member, and which bucket its value falls in, drawn from weights shaped like a real
// audience (mostly Windows 10 and 11, 8 GiB, one 1920x1080 monitor), with a long
// Zipf-like tail of labels in the open sets (Wine versions, screen sizes). The
// generator picks the bucket first and then writes a value inside it, so its counts
// come from its own tables, not from the server's rules. The members no distribution
// reads are filled with plausible values, so that records have a realistic size.
//
// Seeded and deterministic: the same seed gives the same objects and counts. A
// generator belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "protocol/json_value.h"

// What one distribution counted on one day: records that report it, and per label.
struct generated_distribution {
    uint64_t reported = 0;
    std::map<std::string, uint64_t> labels;
};

struct generated_day {
    uint64_t records = 0;
    std::map<std::string, generated_distribution> distributions;  // by key in /stats.json
};

// Exact counts by day (days since 1970-01-01).
using generated_counts = std::map<int64_t, generated_day>;

struct generator_model;

class statistics_generator {
public:
    // `tail_labels`: length of the long tail of each open set (Wine versions and screen
    // sizes beyond the common ones); 0 leaves only the common labels.
    explicit statistics_generator(uint64_t seed, size_t tail_labels = 200);
    ~statistics_generator();
    statistics_generator(const statistics_generator&) = delete;
    statistics_generator& operator=(const statistics_generator&) = delete;

    // A new object as the client's collector writes it, counted under `day`.
    JSONValuePtr next(int64_t day);
    // Counts `records` records under `day` at once, drawn from the same weights as
    // next() (multinomial draws), without building them: for simulating days of
    // millions of records. Answers what it added.
    generated_day count_day(int64_t day, uint64_t records);

    const generated_counts& counts() const { return m_counts; }

    // The fixed labels of a distribution in the page's order ("other" last), or empty
    // for an open set; the keys of every distribution modelled.
    const std::vector<std::string>& fixed_labels(const std::string& key) const;
    std::vector<std::string> keys() const;

private:
    std::unique_ptr<generator_model> m_model;
    std::mt19937_64 m_random;
    generated_counts m_counts;
};

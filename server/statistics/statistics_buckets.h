// The distributions the public statistics page shows, and how each kept record is
// counted in them: which member it reads and which bucket (label) a value falls in.
// Ranged buckets include their upper bound ("4–8 GiB" is over 4096 and up to 8192
// MiB), so a machine sold as 8 GB that reports a little less counts as 8 GB.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "server/statistics/statistics_filter.h"

struct distribution_rule {
    const char* key;    // its name in /stats.json
    const char* title;  // heading on the page
    const char* note;   // what is counted, in a few words
    // Fixed buckets in display order, "other" last (shown only when it counts something);
    // empty for an open set of labels (versions, vendors, screen sizes), shown most
    // frequent first.
    std::vector<std::string> labels;
    // Appends the labels the record (its listed members) counts under (several for
    // feature flags); answers false when the record does not report the member, or
    // reports a value that fits no bucket of an open set.
    std::function<bool(const statistics_record_members& record, std::vector<std::string>& labels)> classify;
    // Each record counts once per label; the shares add up to more than 100 %.
    bool several_per_record = false;
};

const std::vector<distribution_rule>& distribution_rules();

// The label of values that fit no fixed bucket, and of the labels past the cap of an
// open set.
extern const char* const other_label;

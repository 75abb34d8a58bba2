// Compares the public page's numbers (/stats.json) with a statistics generator's exact
// counts, number by number: the total, the records of each day, and per distribution
// the records that report it and every bucket shown.
//
// What the page should show is worked out here from the exact counts by the page's
// rules, not by the server's code: each day, an open set (versions, vendors, screen
// sizes) gives its `labels_per_day` slots to the day's most frequent labels (ties by
// byte order), the rest of the day counting as "other"; the page then shows, over all
// days, the `labels_shown` most frequent labels and sums the rest into "other".
// Fixed sets show every bucket in order, "other" only when it counts something.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "server/server_limits.h"
#include "statistics_generator.h"

struct page_rules {
    size_t labels_per_day = server_limits::statistics_label_slots;
    size_t labels_shown = server_limits::statistics_labels_shown;
};

struct page_comparison {
    size_t compared = 0;                   // numbers compared
    std::vector<std::string> differences;  // one line per number that differs; empty when equal
};

// `stats_json`: the body of /stats.json. Never throws for a malformed page (a difference).
page_comparison compare_statistics_page(const std::string& stats_json, const statistics_generator& generator,
                                        page_rules rules = {});

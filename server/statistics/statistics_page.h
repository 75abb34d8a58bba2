// The public statistics page, GET /stats (HTML with inline SVG charts, no script),
// and the same numbers as JSON, GET /stats.json. Every text from a record is escaped.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "server/statistics/statistics_intake.h"
#include "server/statistics/statistics_tally.h"

struct statistics_page_facts {
    std::string generated;       // UTC time of the summary, e.g. "2025-01-31T12:00:00.123Z"
    int64_t today = 0;           // days since 1970-01-01
    int64_t retention_days = 0;  // the days the page covers
    int64_t sample_days = 0;     // how long each day's sample of records is kept
    int64_t count_days = 0;      // how long the counts are kept
    std::time_t refresh_seconds = 0;
    statistics_intake intake;
};

std::string statistics_page_html(const statistics_summary& summary, const statistics_page_facts& facts);

// {"generated":..., "retentionDays":90, "records":N, "days":[{"day":"2025-01-31","records":N},...],
//  "distributions":{"memory":{"title":..., "note":..., "reported":N, "severalPerRecord":false,
//  "buckets":[{"label":"4–8 GiB","count":N},...]},...}, "intake":{"stored":N, "refused":N,
//  "dropped":N, "failed":N}}
std::string statistics_page_json(const statistics_summary& summary, const statistics_page_facts& facts);

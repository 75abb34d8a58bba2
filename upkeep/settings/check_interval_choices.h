// The automatic check intervals the preferences page offers, which entry shows a
// stored interval, and what the page says about the next check. Portable.
#pragma once

#include <cstddef>
#include <cstdint>

struct check_interval_choice {
    const char* label;
    int32_t hours;
};

// In list order, from "never" (0) to "each month" (720).
extern const check_interval_choice check_interval_choices[9];
constexpr size_t check_interval_choice_count = sizeof check_interval_choices / sizeof check_interval_choices[0];

// The entry shown for a stored interval: the first whose hours are not below it, so a
// negative value shows "never" and one between two entries the longer; a value above
// the longest shows "each day".
size_t check_interval_index(int32_t hours);

// What the page shows as the next check for an interval and the last-check time.
struct next_check {
    enum kind_t { never, soon, at } kind;
    uint64_t time;  // for `at`: a file time
};

// "never" for interval 0; "soon" when no check ran yet or the interval has passed by
// `now`; otherwise the time last + interval. The sum wraps modulo 2^64 like the file
// times it is made of, so a negative or huge stored interval gives a defined time.
next_check next_check_of(int32_t interval_hours, uint64_t last_check, uint64_t now);

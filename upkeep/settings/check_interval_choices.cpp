/*
 * Holds the fixed table of automatic check intervals in hours and maps a stored interval to the
 * entry that shows it. It also computes what the preferences page says about the next check,
 * working in file-time units.
 */
#include "check_interval_choices.h"

#include "upkeep/checking/check_schedule.h"

const check_interval_choice check_interval_choices[9] = {
    {"never", 0},       {"each 8 hours", 8},   {"each day", 24},      {"each 2 days", 48}, {"each 4 days", 96},
    {"each week", 168}, {"each 2 weeks", 336}, {"each 3 weeks", 504}, {"each month", 720},
};

namespace {
// Shown for a stored value above every entry.
constexpr size_t kIndexOfEachDay = 2;
}  // namespace

// Hours 30 gives index 3 (48), -5 gives index 0 (never), and 1000 gives index 2.
size_t check_interval_index(int32_t hours) {
    for (size_t i = 0; i < check_interval_choice_count; ++i)
        if (check_interval_choices[i].hours >= hours) return i;
    return kIndexOfEachDay;
}

next_check next_check_of(int32_t interval_hours, uint64_t last_check, uint64_t now) {
    if (interval_hours == 0) return {next_check::never, 0};
    // A last check of 0 means no check has run yet.
    if (last_check == 0) return {next_check::soon, 0};
    // Unsigned arithmetic: the two's-complement product and sum, without overflow.
    const uint64_t next = last_check + static_cast<uint64_t>(static_cast<int64_t>(interval_hours)) * kFileTimeHour;
    // A next time equal to `now` already counts as due.
    if (now >= next) return {next_check::soon, 0};
    return {next_check::at, next};
}

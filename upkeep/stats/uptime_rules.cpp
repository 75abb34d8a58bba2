/*
 * Turns raw time readings into uptime in whole seconds, returning no value when a reading is
 * unusable.
 */
#include "uptime_rules.h"

namespace {
constexpr int64_t kFileTimeUnitsPerSecond = 10000000;
}

std::optional<int64_t> system_uptime_from_time_of_day(int32_t status, int64_t boot_time, int64_t current_time) {
    // For example, boot time 0 and current time 36,000,000,000 give 3,600 seconds.
    if (status < 0 || boot_time < 0 || current_time < 0 || current_time < boot_time) return std::nullopt;
    return (current_time - boot_time) / kFileTimeUnitsPerSecond;
}

// Truncates to whole seconds; for example, 90,500 ms gives 90.
int64_t system_uptime_from_tick_count(uint32_t tick_count_ms) { return tick_count_ms / 1000; }

std::optional<uint64_t> process_uptime(const file_time_reading& creation, const file_time_reading& now) {
    // Equal times are rejected too, so zero uptime is never reported.
    if (!creation.valid() || !now.valid() || creation.value() >= now.value()) return std::nullopt;
    return (now.value() - creation.value()) / kFileTimeUnitsPerSecond;
}

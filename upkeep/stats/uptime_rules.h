// System and process uptimes of the statistics, in whole seconds. Portable: the
// readings of the system calls come in as plain numbers.
#pragma once

#include <cstdint>
#include <optional>

// The time-of-day query (boot and current time, 100 ns units), counted only when its
// status is not negative, both times are not negative and the current time is not
// before the boot time.
std::optional<int64_t> system_uptime_from_time_of_day(int32_t status, int64_t boot_time, int64_t current_time);

// The fallback: the tick count in whole seconds (it wraps after 2^32 ms).
int64_t system_uptime_from_tick_count(uint32_t tick_count_ms);

// A file time read into a structure whose high word was preset to 0xFFFFFFFF: valid
// only when the call changed that word.
struct file_time_reading {
    uint32_t low = 0;
    uint32_t high = 0xFFFFFFFF;

    bool valid() const { return high != 0xFFFFFFFF; }
    uint64_t value() const { return static_cast<uint64_t>(high) << 32 | low; }
};

// Process uptime: both readings valid and the creation before now, else none.
std::optional<uint64_t> process_uptime(const file_time_reading& creation, const file_time_reading& now);

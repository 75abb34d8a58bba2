// A token bucket per client address, for the statistics that checks carry: each
// address may hand in `burst` records at once and `per_minute` a minute after that.
// A check over its address's rate is still answered; only its record is dropped (the
// caller counts it). No OS header here: the clock is passed in.
//
// The buckets live in a table of at most `addresses` entries. When it is full, the
// address seen longest ago gives its place to the new one (which starts with a full
// bucket): an address that sends often enough to be limited is always among the
// recent ones and keeps its bucket, while memory stays bounded whatever the number of
// addresses. Thread-safe (one mutex; a record costs a hash lookup under it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class address_rate_limit {
public:
    // `per_minute` and `burst` from 1 to max_setting, `addresses` >= 1; throws
    // std::invalid_argument otherwise.
    address_rate_limit(uint64_t per_minute, uint64_t burst, size_t addresses);
    static constexpr uint64_t max_setting = 1000000;
    address_rate_limit(const address_rate_limit&) = delete;
    address_rate_limit& operator=(const address_rate_limit&) = delete;

    // Any thread. Whether one more record from `address` fits at `now_ms` (any
    // monotonic clock in milliseconds); takes a token from its bucket when it does.
    bool admit(std::string_view address, int64_t now_ms);
    // Addresses holding a bucket now (at most `addresses`).
    size_t tracked() const;

private:
    static constexpr uint32_t none = UINT32_MAX;
    struct bucket {
        std::string address;
        uint64_t units = 0;  // tokens times units_per_token: refills are exact
        int64_t last_ms = 0;
        uint32_t newer = none;  // the list from the most to the least recently seen
        uint32_t older = none;
    };
    void unlink(uint32_t i);
    void push_newest(uint32_t i);

    // A token is a minute's worth of milliseconds, so a millisecond adds exactly
    // `per_minute` units.
    static constexpr uint64_t units_per_token = 60000;
    const uint64_t m_per_minute;
    const uint64_t m_full;  // burst * units_per_token
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::vector<bucket> m_buckets;                      // never more than m_capacity
    std::unordered_map<std::string, uint32_t> m_index;  // address -> its place in m_buckets
    uint32_t m_newest = none;
    uint32_t m_oldest = none;
};

/*
 * Keeps buckets in a vector of slots, a hash map from address to slot, and a doubly linked recency
 * list threaded through the slots by their newer and older indices, with m_newest and m_oldest as
 * its ends. admit, under the mutex, finds or claims a slot, unlinks it, refills or resets its
 * bucket, pushes it back as newest, and then spends a token if one is there.
 */
#include "server/http/address_rate_limit.h"

#include <algorithm>
#include <stdexcept>

address_rate_limit::address_rate_limit(uint64_t per_minute, uint64_t burst, size_t addresses)
    : m_per_minute(per_minute), m_full(burst * units_per_token), m_capacity(addresses) {
    // Keeping `addresses` below none means every slot index differs from the sentinel; the
    // max_setting bound keeps burst * units_per_token at most 6e10.
    if (per_minute < 1 || per_minute > max_setting || burst < 1 || burst > max_setting || addresses < 1 ||
        addresses >= none)
        throw std::invalid_argument("a rate limit needs a rate and a burst from 1 to " + std::to_string(max_setting) +
                                    " and room for one address at least");
}

void address_rate_limit::unlink(uint32_t i) {
    bucket& b = m_buckets[i];
    (b.newer == none ? m_newest : m_buckets[b.newer].older) = b.older;
    (b.older == none ? m_oldest : m_buckets[b.older].newer) = b.newer;
    b.newer = b.older = none;
}

void address_rate_limit::push_newest(uint32_t i) {
    bucket& b = m_buckets[i];
    b.older = m_newest;
    b.newer = none;
    if (m_newest != none) m_buckets[m_newest].newer = i;
    m_newest = i;
    if (m_oldest == none) m_oldest = i;
}

bool address_rate_limit::admit(std::string_view address, int64_t now_ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string key(address);
    auto found = m_index.find(key);
    uint32_t i;
    if (found != m_index.end()) {
        i = found->second;
        unlink(i);
        bucket& b = m_buckets[i];
        // A clock that went back refills nothing; a wait of m_full ms fills any bucket
        // (so the product below cannot overflow).
        uint64_t elapsed = now_ms > b.last_ms ? uint64_t(now_ms - b.last_ms) : 0;
        // With per_minute 30 and burst 5, a full bucket holds 300000 units, and 1000 ms adds 30000
        // units, half a token; the product is at most 6e10 * 1e6, well inside uint64_t.
        b.units = std::min(m_full, b.units + std::min(elapsed, m_full) * m_per_minute);
        // last_ms never moves back, so time measured after a backward clock step is counted from
        // the later reading.
        b.last_ms = std::max(b.last_ms, now_ms);
    } else {
        if (m_buckets.size() < m_capacity) {
            i = static_cast<uint32_t>(m_buckets.size());
            m_buckets.emplace_back();
        } else {
            // Full: the address seen longest ago gives up its place.
            i = m_oldest;
            unlink(i);
            // The evicted address's map entry goes before the slot is reused, so the map never
            // points at another address's bucket.
            m_index.erase(m_buckets[i].address);
        }
        bucket& b = m_buckets[i];
        b.address = key;
        b.units = m_full;
        b.last_ms = now_ms;
        m_index.emplace(std::move(key), i);
    }
    push_newest(i);
    bucket& b = m_buckets[i];
    // A new address starts full, so it gets `burst` admissions before refills matter.
    if (b.units < units_per_token) return false;
    b.units -= units_per_token;
    return true;
}

size_t address_rate_limit::tracked() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_buckets.size();
}

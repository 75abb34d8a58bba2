// "plc", "plmin", "plmax", "plavg" and "pllck": the playlists' sizes summed up.
// Portable.
#pragma once

#include <cstddef>
#include <cstdint>

class playlist_summary {
public:
    // One playlist: its item count and whether it carries a lock.
    void add(uint32_t items, bool locked);

    int64_t count() const { return static_cast<int64_t>(m_count); }
    // 0 when there is no playlist.
    int64_t smallest() const { return m_count ? m_smallest : 0; }
    int64_t largest() const { return m_largest; }
    // The sum of the item counts over the playlist count, rounded down; 0 when there
    // is no playlist. The sum is 64-bit: many large playlists exceed 32 bits.
    int64_t average() const { return m_count ? static_cast<int64_t>(m_sum / m_count) : 0; }
    int64_t locked() const { return m_locked; }

private:
    uint64_t m_count = 0;
    uint32_t m_smallest = UINT32_MAX;
    uint32_t m_largest = 0;
    uint64_t m_sum = 0;
    int64_t m_locked = 0;
};

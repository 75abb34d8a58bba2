/*
 * Folds one playlist into the running count, extremes, 64-bit item sum and lock tally.
 */
#include "playlist_summary.h"

#include <algorithm>

void playlist_summary::add(uint32_t items, bool locked) {
    ++m_count;
    m_smallest = std::min(m_smallest, items);
    m_largest = std::max(m_largest, items);
    m_sum += items;
    if (locked) ++m_locked;
}

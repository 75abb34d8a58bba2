/*
 * Keeps at most m_capacity label slots for one distribution and day. add either raises a held
 * slot's count or gives the label a free slot, or else the slot with the lowest count, whose count
 * becomes the newcomer's error. load seeds slots from storage without marking them. m_touched
 * gathers labels added to since then, and m_loaded the stored labels, so changed() and removed()
 * report only what differs from storage.
 */
#include "server/statistics/heavy_hitters.h"

#include <algorithm>

heavy_hitters::heavy_hitters(size_t capacity) : m_capacity(capacity) {}

void heavy_hitters::load(const label_slot& slot) {
    m_slots[slot.label] = slot;
    m_loaded.insert(slot.label);
}

void heavy_hitters::add(const std::string& label, uint64_t weight) {
    // A zero weight changes nothing, and a zero capacity keeps no slot at all.
    if (weight == 0 || m_capacity == 0) return;
    auto found = m_slots.find(label);
    if (found != m_slots.end()) {
        found->second.count += weight;
        m_touched.insert(label);
        return;
    }
    uint64_t error = 0;
    if (m_slots.size() >= m_capacity) {
        // A linear scan: the capacity is a few hundred, and a batch evicts few.
        auto lowest = m_slots.begin();
        for (auto it = m_slots.begin(); it != m_slots.end(); ++it)
            if (it->second.count <= lowest->second.count) lowest = it;
        error = lowest->second.count;
        // The evicted label leaves m_touched too, otherwise changed() would call at() on a slot
        // that no longer exists and throw.
        m_touched.erase(lowest->first);
        m_slots.erase(lowest);
    }
    m_slots[label] = {label, error + weight, error};
    m_touched.insert(label);
}

void heavy_hitters::add_all(const std::map<std::string, uint64_t>& counts) {
    std::vector<std::pair<std::string, uint64_t>> order(counts.begin(), counts.end());
    // A stable sort keeps the map's label order among equal weights, so ties are added in label
    // order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [label, weight] : order) add(label, weight);
}

std::vector<label_slot> heavy_hitters::changed() const {
    std::vector<label_slot> slots;
    for (const std::string& label : m_touched) slots.push_back(m_slots.at(label));
    return slots;
}

std::vector<std::string> heavy_hitters::removed() const {
    std::vector<std::string> labels;
    for (const std::string& label : m_loaded)
        if (!m_slots.count(label)) labels.push_back(label);
    return labels;
}

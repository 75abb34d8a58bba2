#include "server/statistics/statistics_aggregate.h"

#include <algorithm>

statistics_aggregate::statistics_aggregate(size_t labels_per_open_set) : m_labels_per_open_set(labels_per_open_set) {}

void statistics_aggregate::read_into_days(const statistics_store& store, statistics_selection selection) {
    for (;;) {
        std::vector<statistics_record> records = store.read(selection);
        for (const statistics_record& r : records) {
            day_tally& d = m_days[r.day];
            if (d.tally.records() == 0) d.first_sequence = r.sequence;
            d.last_sequence = r.sequence;
            d.tally.add_record(r.data, m_labels_per_open_set);
        }
        if (!records.empty()) selection.after_sequence = records.back().sequence;
        if (records.size() < selection.limit) return;
    }
}

uint64_t statistics_aggregate::records() const {
    uint64_t total = 0;
    for (const auto& entry : m_days) total += entry.second.tally.records();
    return total;
}

void statistics_aggregate::catch_up(const statistics_store& store) {
    try {
        if (catch_up_once(store)) return;
        // Counted wrongly: count everything again.
        m_days.clear();
        m_last_sequence = 0;
        catch_up_once(store);
    } catch (...) {
        // Part of a read may have been counted: start from nothing next time.
        m_days.clear();
        m_last_sequence = 0;
        throw;
    }
}

bool statistics_aggregate::catch_up_once(const statistics_store& store) {
    statistics_extent before = store.extent();
    // A store that was emptied and numbered anew, or replaced: count it all again.
    if (before.last_sequence < m_last_sequence) {
        m_days.clear();
        m_last_sequence = 0;
    }
    // The store drops the oldest records first (by day or beyond its bounds), so the
    // days that lost records are those that began before its first record now.
    std::vector<int64_t> recount;
    for (auto it = m_days.begin(); it != m_days.end();) {
        if (before.records > 0 && it->second.first_sequence >= before.first_sequence) {
            ++it;
            continue;
        }
        if (before.records > 0 && it->second.last_sequence >= before.first_sequence) recount.push_back(it->first);
        it = m_days.erase(it);
    }
    for (int64_t day : recount) {
        statistics_selection selection;
        selection.after_sequence = before.first_sequence - 1;
        selection.up_to_sequence = m_last_sequence;
        selection.day = day;
        read_into_days(store, selection);
    }
    statistics_selection fresh;
    fresh.after_sequence = m_last_sequence;
    fresh.up_to_sequence = before.last_sequence;
    read_into_days(store, fresh);
    // Records up to there that were not read had been dropped meanwhile.
    m_last_sequence = std::max(m_last_sequence, before.last_sequence);

    // When nothing changed meanwhile, the counts must match the store's. They do not
    // when records were deleted from the middle (by hand, or by day after the clock
    // went back).
    statistics_extent after = store.extent();
    return after.first_sequence != before.first_sequence || after.last_sequence != before.last_sequence ||
           after.records == records();
}

statistics_summary statistics_aggregate::summary(size_t shown_labels) const {
    statistics_tally all;
    statistics_summary summary;
    for (const auto& [day, d] : m_days) {
        all.add(d.tally);
        summary.days.push_back({day, d.tally.records()});
    }
    summary.records = all.records();
    summary.distributions = all.distributions(shown_labels);
    return summary;
}

// The label slots of one open distribution (versions, vendors, screen sizes) on one
// day: a bounded set of candidate labels chosen by frequency (weighted Space-Saving),
// so that a label seen often late in the day takes the slot of rare ones seen early,
// and no client can hold slots by arriving first.
//
// Each slot's count may exceed the label's true count by at most its error (what the
// slot had counted before the label took it over): count - error never exceeds the
// truth, and a label that never lost its slot has error 0 and an exact count. The
// counts of all slots add up to every occurrence added. Portable; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct label_slot {
    std::string label;
    uint64_t count = 0;
    uint64_t error = 0;
};

class heavy_hitters {
public:
    explicit heavy_hitters(size_t capacity);

    // A slot as stored before (a database's rows); loaded slots are not changes.
    void load(const label_slot& slot);
    // Adds `weight` occurrences of `label`. A new label takes a free slot or, when all
    // are taken, the slot with the lowest count (ties: the greatest label), keeping
    // that count as its error.
    void add(const std::string& label, uint64_t weight);
    // Adds a batch's counts, heaviest first (ties by label), so the result depends on
    // the counts only.
    void add_all(const std::map<std::string, uint64_t>& counts);

    const std::map<std::string, label_slot>& slots() const { return m_slots; }

    // What to write back since the slots were loaded: slots new or changed, and the
    // loaded labels that lost their slot.
    std::vector<label_slot> changed() const;
    std::vector<std::string> removed() const;

private:
    const size_t m_capacity;
    std::map<std::string, label_slot> m_slots;
    std::set<std::string> m_loaded, m_touched;
};

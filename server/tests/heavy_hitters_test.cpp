// The label slots by frequency: a heavy label arriving late takes a slot from rare
// early ones, counts stay within their stated error, and what changed is reported for
// writing back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "server/statistics/heavy_hitters.h"

namespace {

using batch = std::map<std::string, uint64_t>;

std::string slots_text(const heavy_hitters& h) {
    std::string text;
    for (const auto& [label, s] : h.slots())
        text += label + "=" + std::to_string(s.count) + "/" + std::to_string(s.error) + " ";
    return text;
}

TEST(HeavyHitters, SlotsGoToTheFrequentLabels) {
    const struct {
        const char* what;
        size_t capacity;
        std::vector<batch> batches;  // added one after the other
        const char* slots;           // label=count/error, by label
    } cases[] = {
        {"within the capacity every count is exact",
         3,
         {{{"a", 2}, {"b", 1}}, {{"a", 1}, {"c", 4}}},
         "a=3/0 b=1/0 c=4/0 "},
        {"a late heavy label takes the slot of the rarest early one",
         2,
         {{{"early1", 1}}, {{"early2", 2}}, {{"late", 50}}},
         "early2=2/0 late=51/1 "},
        {"rare labels take turns in the lowest slot; the frequent one keeps its slot",
         2,
         {{{"frequent", 10}}, {{"r1", 1}}, {{"r2", 1}}, {{"r3", 1}}},
         "frequent=10/0 r3=3/2 "},
        // In one batch the heaviest goes first, so the rare ones compete for what is left.
        {"a batch heaviest first", 2, {{{"a", 1}, {"b", 1}, {"heavy", 9}}}, "b=2/1 heavy=9/0 "},
        {"ties: the greatest label gives up its slot", 2, {{{"x", 1}, {"y", 1}}, {{"z", 1}}}, "x=1/0 z=2/1 "},
    };
    for (const auto& c : cases) {
        heavy_hitters h(c.capacity);
        std::map<std::string, uint64_t> truth;
        uint64_t total = 0;
        for (const batch& b : c.batches) {
            h.add_all(b);
            for (const auto& [label, n] : b) truth[label] += n, total += n;
        }
        EXPECT_EQ(c.slots, slots_text(h)) << c.what;
        // The invariants the page relies on: slots add up to every occurrence, and a
        // slot's count less its error never exceeds the truth.
        uint64_t sum = 0;
        for (const auto& [label, s] : h.slots()) {
            sum += s.count;
            EXPECT_LE(s.count - s.error, truth[label]) << c.what << ": " << label;
            EXPECT_GE(s.count, truth[label]) << c.what << ": " << label;
        }
        EXPECT_EQ(total, sum) << c.what;
    }
}

TEST(HeavyHitters, ReportsWhatToWriteBack) {
    heavy_hitters h(2);
    h.load({"kept", 5, 0});
    h.load({"lost", 1, 0});
    h.add_all({{"new", 3}});   // takes "lost"'s slot: 1 + 3, error 1
    h.add_all({{"kept", 1}});  // changed in place
    std::vector<std::string> changed;
    for (const label_slot& s : h.changed()) changed.push_back(s.label + "=" + std::to_string(s.count));
    EXPECT_EQ((std::vector<std::string>{"kept=6", "new=4"}), changed);
    EXPECT_EQ(std::vector<std::string>{"lost"}, h.removed());

    // A loaded label that loses its slot and wins it back in the same batch is written, not removed.
    heavy_hitters back(1);
    back.load({"a", 1, 0});
    back.add("b", 2);  // b=3, error 1
    back.add("a", 5);  // a=8, error 3
    EXPECT_TRUE(back.removed().empty());
    ASSERT_EQ(1u, back.changed().size());
    EXPECT_EQ("a", back.changed()[0].label);
    EXPECT_EQ(8u, back.changed()[0].count);
    EXPECT_EQ(3u, back.changed()[0].error);
}

}  // namespace

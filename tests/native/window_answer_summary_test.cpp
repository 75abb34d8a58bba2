/*
 * Tests summarize, which turns answer_wait records (probe time in seconds, wait in milliseconds,
 * answered flag) into a probe count, nearest-rank median and p99, maximum, waits over 100 ms,
 * unanswered count and the time of the longest wait, and summary_line, which prints them on one
 * line.
 */
#include "tests/bench/window_answer_summary.h"

#include <gtest/gtest.h>

namespace {

// Probe i sits at 0.02 * i seconds, so the expected longest_at is 0.02 times the index of the
// longest wait: index 99 gives 1.98.
std::vector<answer_wait> waits_of(const std::vector<double>& milliseconds) {
    std::vector<answer_wait> out;
    for (std::size_t i = 0; i < milliseconds.size(); ++i) out.push_back({0.02 * i, milliseconds[i], true});
    return out;
}

struct summary_case {
    std::vector<double> waits_ms;
    double median, p99, max, longest_at;
    std::size_t over_100ms;
};

TEST(WindowAnswerSummary, NearestRankPercentilesTheLongestWaitAndItsTime) {
    std::vector<double> hundred;  // 1..100 ms, the last one long
    for (int i = 1; i <= 100; ++i) hundred.push_back(i == 100 ? 25000 : i);
    std::vector<double> two_hundred(200, 1.0);  // two long waits: the top percent, above p99
    two_hundred[7] = 300;
    two_hundred[150] = 150;
    // Nearest rank takes the sorted value at rank ceil(p * n): for {3, 1, 2} the median is rank 2,
    // giving 2; for two_hundred, p99 is rank 198, still a 1, below 150 and 300.
    const summary_case cases[] = {
        {{5}, 5, 5, 5, 0, 0},
        {{3, 1, 2}, 2, 3, 3, 0, 0},
        {{1, 4, 2, 3}, 2, 4, 4, 0.02, 0},
        {{100, 100.5, 99}, 100, 100.5, 100.5, 0.02, 1},  // over 100 ms: strictly more
        {hundred, 50, 99, 25000, 1.98, 1},
        {two_hundred, 1, 1, 300, 0.14, 2},
    };
    for (const summary_case& c : cases) {
        const answer_summary s = summarize(waits_of(c.waits_ms));
        SCOPED_TRACE(summary_line(s));
        EXPECT_EQ(c.waits_ms.size(), s.probes);
        EXPECT_DOUBLE_EQ(c.median, s.median_ms);
        EXPECT_DOUBLE_EQ(c.p99, s.p99_ms);
        EXPECT_DOUBLE_EQ(c.max, s.max_ms);
        EXPECT_DOUBLE_EQ(c.longest_at, s.longest_at_seconds);
        EXPECT_EQ(c.over_100ms, s.over_100ms);
        EXPECT_EQ(0u, s.unanswered);
    }
}

TEST(WindowAnswerSummary, CountsUnansweredWaitsAndReadsAsOneLine) {
    // Unanswered waits still count toward median, p99, maximum and longest_at; the maximum prints
    // with one decimal, the other values with two.
    const answer_summary s = summarize({{0.5, 30000, false}, {0.0, 2.5, true}, {1.0, 12, false}});
    EXPECT_EQ(2u, s.unanswered);
    EXPECT_EQ(
        "window answer: probes=3 median_ms=12.00 p99_ms=30000.00 max_ms=30000.0 over_100ms=1 unanswered=2 "
        "longest_at_s=0.50",
        summary_line(s));
}

TEST(WindowAnswerSummary, NoWaitsGiveZeros) {
    EXPECT_EQ(
        "window answer: probes=0 median_ms=0.00 p99_ms=0.00 max_ms=0.0 over_100ms=0 unanswered=0 longest_at_s=0.00",
        summary_line(summarize({})));
}

}  // namespace

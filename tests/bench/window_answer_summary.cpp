/*
 * Reduces the recorded answer waits of one probe run to the figures in answer_summary, then prints
 * them as a single line. summarize makes one pass to count slow and unanswered probes and to find
 * the longest wait. It then sorts a copy of the wait times to take the median and 99th percentile
 * by nearest rank.
 */
#include "tests/bench/window_answer_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The smallest value with at least `percent` of the values at or below it.
double nearest_rank(const std::vector<double>& sorted, double percent) {
    // Example: with 10 values and percent 99, ceil(9.9) is 10, which picks index 9, the largest.
    // With percent 50 it picks index 4.
    const auto rank = static_cast<std::size_t>(std::ceil(percent / 100.0 * static_cast<double>(sorted.size())));
    // The clamp to 1 keeps a rank of 0, from percent 0, from indexing before the start. The vector
    // must not be empty.
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace

answer_summary summarize(const std::vector<answer_wait>& waits) {
    answer_summary out;
    out.probes = waits.size();
    // With no waits, every figure stays 0 and nearest_rank never sees an empty vector.
    if (waits.empty()) return out;
    std::vector<double> sorted;
    for (const answer_wait& w : waits) {
        sorted.push_back(w.milliseconds);
        if (w.milliseconds > 100) ++out.over_100ms;
        if (!w.answered) ++out.unanswered;
        // The comparison is strict, so a tie keeps the earlier probe's time. If no wait exceeds 0,
        // longest_at_seconds stays 0.
        if (w.milliseconds > out.max_ms) {
            out.max_ms = w.milliseconds;
            out.longest_at_seconds = w.at_seconds;
        }
    }
    std::sort(sorted.begin(), sorted.end());
    out.median_ms = nearest_rank(sorted, 50);
    out.p99_ms = nearest_rank(sorted, 99);
    return out;
}

std::string summary_line(const answer_summary& s) {
    char line[200];
    // A line longer than 199 characters is cut short by snprintf.
    std::snprintf(line, sizeof line,
                  "window answer: probes=%zu median_ms=%.2f p99_ms=%.2f max_ms=%.1f over_100ms=%zu unanswered=%zu "
                  "longest_at_s=%.2f",
                  s.probes, s.median_ms, s.p99_ms, s.max_ms, s.over_100ms, s.unanswered, s.longest_at_seconds);
    return line;
}

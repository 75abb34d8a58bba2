// The figures of a window-answer probe run: how long each message sent to the window
// waited for its answer, summed up into the one line the benchmark script reads.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct answer_wait {
    double at_seconds;  // when the message was sent, since the probe found the window
    double milliseconds;
    bool answered;  // false: timed out, or the window went away first
};

struct answer_summary {
    std::size_t probes = 0;
    double median_ms = 0;  // nearest rank, as the 99th percentile
    double p99_ms = 0;
    double max_ms = 0;
    double longest_at_seconds = 0;
    std::size_t over_100ms = 0;
    std::size_t unanswered = 0;
};

answer_summary summarize(const std::vector<answer_wait>& waits);

// "window answer: probes=N median_ms=M p99_ms=P max_ms=X over_100ms=K unanswered=U
// longest_at_s=S"
std::string summary_line(const answer_summary& summary);

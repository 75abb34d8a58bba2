// What became of the statistics objects the server received, counted since it started.
#pragma once

#include <cstdint>

struct statistics_intake {
    uint64_t stored = 0;   // written to the store
    uint64_t refused = 0;  // refused by the rules of statistics_filter.h
    uint64_t dropped = 0;  // the queue to the writer was full
    uint64_t failed = 0;   // the store could not write them
};

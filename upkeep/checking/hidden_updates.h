// The hidden updates against a fresh answer: the reconciliation and the summary line
// of the main thread's handling of a check. Portable.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "protocol/json_value.h"

// The outcome of matching an answer with the stored hidden updates.
struct hidden_reconciliation {
    size_t updated = 0;                               // entries with state outdated
    size_t hidden = 0;                                // of those, the ones hidden in exactly the offered version
    size_t removed = 0;                               // stored entries no longer offered in the hidden version
    std::map<std::string, std::string> still_hidden;  // file name -> version
};

// Marks every outdated entry whose stored hidden version equals the offered "version"
// with "_hidden": true, and answers the counts and the entries that stay hidden.
hidden_reconciliation reconcile_hidden_updates(const JSONValue& updates,
                                               const std::map<std::string, std::string>& stored);

// The console line that sums up a successful check (with the "[Autoupdate] " prefix).
std::string check_summary_line(size_t updated, size_t hidden, size_t removed);

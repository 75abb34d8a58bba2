/*
 * Matches the answer's update entries against the stored hidden updates, file name to version, and
 * writes the console summary of a check. reconcile_hidden_updates marks entries through their
 * pointers and returns the counts; check_summary_line turns those counts into one prefixed line.
 */
#include "upkeep/checking/hidden_updates.h"

#include "protocol/update_protocol.h"
#include "upkeep/checking/console_line.h"

hidden_reconciliation reconcile_hidden_updates(const JSONValue& updates,
                                               const std::map<std::string, std::string>& stored) {
    hidden_reconciliation result;
    for (size_t i = 0, n = updates.arraySize(); i < n; ++i) {
        JSONValuePtr entry = updates.arrayItem(i);
        // Only outdated entries are counted or matched, so a stored entry for any other entry ends
        // up counted as removed.
        if (entry->objectMember(update_protocol::entry::kState)->getInteger() != update_protocol::state_outdated)
            continue;
        ++result.updated;
        const std::string& file_name = entry->objectMember(update_protocol::entry::kFileName)->getString();
        auto found = stored.find(file_name);
        if (found == stored.end()) continue;
        const std::string& version = entry->objectMember(update_protocol::entry::kVersion)->getString();
        // A stored version that differs from the offered one shows the update again, and its
        // stored entry is dropped.
        if (found->second != version) continue;
        entry->objectSet(update_protocol::entry::kHidden, JSONValue::newBoolean(true));
        result.still_hidden[file_name] = version;
        ++result.hidden;
    }
    // still_hidden only holds keys found in `stored`, so this cannot go below zero; e.g. 3 stored
    // and 2 still hidden gives 1.
    result.removed = stored.size() - result.still_hidden.size();
    return result;
}

std::string check_summary_line(size_t updated, size_t hidden, size_t removed) {
    std::string line;
    if (updated == 0) {
        line += "No updated components were found";
    } else {
        line += std::to_string(updated) + " updated component(s) found";
        if (hidden == updated)
            line += ", all hidden";
        else if (hidden > 0)
            line += ", " + std::to_string(hidden) + " hidden";
    }
    // E.g. updated 3, hidden 1, removed 2 gives "3 updated component(s) found, 1 hidden. 2 hidden
    // update(s) no longer offered were removed."
    line += removed > 0 ? ". " + std::to_string(removed) + " hidden update(s) no longer offered were removed." : ".";
    return autoupdate_line(line);
}

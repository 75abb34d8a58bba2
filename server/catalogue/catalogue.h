// The catalogue of components the server knows: one row per module file name with
// the newest version and its release facts. Kept in a store (catalogue_store.h); the
// server reads it into a catalogue_index at start and again when it changes.
//
// File names are matched as Windows matches them, without regard to letter case, but
// only for ASCII letters: other bytes must be equal. Two catalogue rows whose names
// differ only in ASCII letter case are the same component and are refused.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol/json_object_text.h"
#include "server/exchange/answer_entry_text.h"

struct catalogue_entry {
    std::string file_name;                    // as the operator wrote it
    std::string name;                         // component name; empty: answer with the client's name
    std::optional<std::string> version;       // newest version; absent only for ignored components
    std::optional<std::string> release_date;  // free text
    std::optional<std::string> author;
    std::optional<std::string> release_notes;  // HTML
    std::optional<std::string> download_link;
    std::optional<std::string> ignore_reason;  // present: no updates are offered

    bool operator==(const catalogue_entry& other) const;
};

// The matching key of a file name: ASCII letters in lower case, other bytes as they are.
std::string file_name_key(std::string_view file_name);

// Throws std::invalid_argument naming the first entry that has an empty file name,
// repeats another entry's file name key, or has neither a version nor an ignore reason.
void validate_catalogue(const std::vector<catalogue_entry>& entries);

// A catalogue entry with the text of its answer entries written in advance.
struct indexed_component {
    catalogue_entry entry;
    JSONObjectText answer;
};

// Read-only lookup by file name, shared by the worker threads.
class catalogue_index {
public:
    explicit catalogue_index(std::vector<catalogue_entry> entries);
    const catalogue_entry* find(std::string_view file_name) const;
    const indexed_component* find_component(std::string_view file_name) const;
    size_t size() const { return m_entries.size(); }

private:
    std::unordered_map<std::string, indexed_component> m_entries;
};

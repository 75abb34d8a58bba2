/*
 * Checks catalogue lists and builds the read-only index that worker threads search by file name.
 * Both rest on file_name_key, so the duplicate check and the lookup treat the same names as one
 * component. The index stores each entry beside its pre-written answer text.
 */
#include "server/catalogue/catalogue.h"

#include <stdexcept>
#include <unordered_set>

#include "frame/ascii_case.h"

bool catalogue_entry::operator==(const catalogue_entry& o) const {
    return file_name == o.file_name && name == o.name && version == o.version && release_date == o.release_date &&
           author == o.author && release_notes == o.release_notes && download_link == o.download_link &&
           ignore_reason == o.ignore_reason;
}

std::string file_name_key(std::string_view file_name) { return ascii_lower(file_name); }

// Reports only the first failing entry, numbered from 1; an empty list passes.
void validate_catalogue(const std::vector<catalogue_entry>& entries) {
    std::unordered_set<std::string> keys;
    for (size_t i = 0; i < entries.size(); ++i) {
        const catalogue_entry& e = entries[i];
        std::string where = "catalogue entry " + std::to_string(i + 1);
        if (e.file_name.empty()) throw std::invalid_argument(where + ": the file name is empty");
        where += " (" + e.file_name + ")";
        // The set holds keys, not names, so "A.dll" after "a.dll" is refused.
        if (!keys.insert(file_name_key(e.file_name)).second)
            throw std::invalid_argument(where + ": the file name is listed twice (letter case does not count)");
        if (!e.version && !e.ignore_reason)
            throw std::invalid_argument(where + ": needs a version, or an ignore reason");
    }
}

// known_answer_entry runs once per entry at load time; if two entries share a key, emplace keeps
// the first.
catalogue_index::catalogue_index(std::vector<catalogue_entry> entries) {
    for (catalogue_entry& e : entries) {
        std::string key = file_name_key(e.file_name);
        JSONObjectText answer = known_answer_entry(e);
        m_entries.emplace(std::move(key), indexed_component{std::move(e), std::move(answer)});
    }
}

const catalogue_entry* catalogue_index::find(std::string_view file_name) const {
    const indexed_component* found = find_component(file_name);
    return found ? &found->entry : nullptr;
}

const indexed_component* catalogue_index::find_component(std::string_view file_name) const {
    // The file name key (file_name_key) in a buffer each worker thread keeps: a lookup
    // allocates nothing.
    thread_local std::string key;
    ascii_lower(file_name, key);
    // The result points into m_entries and stays valid for as long as this index lives.
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

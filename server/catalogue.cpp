/*
 * Stores the component catalogue in an SQLite table and answers lookups from memory. Each row is
 * keyed by file_name_key, and that one key drives validate_catalogue's duplicate check, the
 * table's primary key and catalogue_index's map, so all three agree on which names are one
 * component. replace_all validates the whole list before touching the table, then swaps every row
 * inside one transaction, and read_all returns the rows in key order. catalogue_index takes a list
 * once, prepares each entry's answer fragments, and after that is only read.
 */
#include "catalogue.h"

#include <stdexcept>
#include <unordered_set>

#include "ascii_text.h"

namespace {

// file_key is the primary key and holds file_name_key, so the table itself refuses two names that
// differ only in letter case; IF NOT EXISTS lets each opening run this statement again without
// harm.
const char* const schema =
    "CREATE TABLE IF NOT EXISTS component ("
    " file_key TEXT PRIMARY KEY NOT NULL,"
    " file_name TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " version TEXT,"
    " release_date TEXT,"
    " author TEXT,"
    " release_notes TEXT,"
    " download_link TEXT,"
    " ignore_reason TEXT)";

}  // namespace

// Compares every stored field; the table's key is derived from file_name, so it needs no
// comparison of its own.
bool catalogue_entry::operator==(const catalogue_entry& o) const {
    return file_name == o.file_name && name == o.name && version == o.version && release_date == o.release_date &&
           author == o.author && release_notes == o.release_notes && download_link == o.download_link &&
           ignore_reason == o.ignore_reason;
}

std::string file_name_key(std::string_view file_name) { return ascii_lower(file_name); }

// Stops at the first bad entry and names it by its 1-based position, so the third entry reads as
// "catalogue entry 3 (Name.dll): ..."; an empty list passes.
void validate_catalogue(const std::vector<catalogue_entry>& entries) {
    std::unordered_set<std::string> keys;
    for (size_t i = 0; i < entries.size(); ++i) {
        const catalogue_entry& e = entries[i];
        std::string where = "catalogue entry " + std::to_string(i + 1);
        if (e.file_name.empty()) throw std::invalid_argument(where + ": the file name is empty");
        where += " (" + e.file_name + ")";
        // insert().second is false when an earlier entry already produced the same key.
        if (!keys.insert(file_name_key(e.file_name)).second)
            throw std::invalid_argument(where + ": the file name is listed twice (letter case does not count)");
        // An entry that carries an ignore reason may leave the version out.
        if (!e.version && !e.ignore_reason)
            throw std::invalid_argument(where + ": needs a version, or an ignore reason");
    }
}

catalogue_db::catalogue_db(const std::string& path) : m_db(std::make_unique<sqlite_connection>(path, "catalogue")) {
    m_db->exec(schema);
}

catalogue_db::~catalogue_db() = default;

// SQLite's default collation compares text bytewise, so entries come back ordered by their
// lower-case key.
std::vector<catalogue_entry> catalogue_db::read_all() const {
    sqlite_statement s = m_db->prepare(
        "SELECT file_name, name, version, release_date, author, release_notes, download_link,"
        " ignore_reason FROM component ORDER BY file_key");
    std::vector<catalogue_entry> entries;
    while (s.step()) {
        catalogue_entry e;
        e.file_name = s.column_text(0);
        e.name = s.column_text(1);
        e.version = s.column_optional(2);
        e.release_date = s.column_optional(3);
        e.author = s.column_optional(4);
        e.release_notes = s.column_optional(5);
        e.download_link = s.column_optional(6);
        e.ignore_reason = s.column_optional(7);
        entries.push_back(std::move(e));
    }
    return entries;
}

// Validation runs before the transaction opens, so an invalid list leaves the table untouched;
// commit() is reached only after every insert has run, and an exception skips it.
void catalogue_db::replace_all(const std::vector<catalogue_entry>& entries) {
    validate_catalogue(entries);
    sqlite_transaction transaction(*m_db);
    m_db->exec("DELETE FROM component");
    sqlite_statement s = m_db->prepare(
        "INSERT INTO component (file_key, file_name, name, version, release_date, author,"
        " release_notes, download_link, ignore_reason) VALUES (?,?,?,?,?,?,?,?,?)");
    for (const catalogue_entry& e : entries) {
        // reset() clears the previous run, so one prepared statement serves every row.
        s.reset();
        s.bind_text(1, file_name_key(e.file_name));
        s.bind_text(2, e.file_name);
        s.bind_text(3, e.name);
        s.bind_optional(4, e.version);
        s.bind_optional(5, e.release_date);
        s.bind_optional(6, e.author);
        s.bind_optional(7, e.release_notes);
        s.bind_optional(8, e.download_link);
        s.bind_optional(9, e.ignore_reason);
        s.run();
    }
    transaction.commit();
}

// Answer fragments are built once here rather than on each request; when two entries share a key,
// emplace keeps the first and drops the later one.
catalogue_index::catalogue_index(std::vector<catalogue_entry> entries) {
    for (catalogue_entry& e : entries) {
        std::string key = file_name_key(e.file_name);
        answer_fragments answer = make_answer_fragments(e);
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
    // The returned pointer points into m_entries, not into the per-thread key buffer, so the next
    // lookup on this thread does not invalidate it.
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

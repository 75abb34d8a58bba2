// The catalogue in an SQLite file: the table of schema step 1, migrated on opening.
#include "server/catalogue/catalogue_store.h"
#include "server/store/schema_migrations.h"
#include "server/store/sqlite_db.h"

namespace {

// Stores the whole catalogue as rows of the component table, one per entry, and replaces it as a
// whole.
class sqlite_catalogue_store : public catalogue_store {
public:
    // The constructor throws if the file cannot be opened or migrated, so a store object only
    // exists with step 1 applied.
    explicit sqlite_catalogue_store(const std::string& path) : m_db(path, "catalogue") {
        migrate_sqlite(m_db, {schema_part::catalogue});
    }

    // Rows come back ordered by file_key, the lower-cased name, and NULL optional columns become
    // absent values.
    std::vector<catalogue_entry> read_all() override {
        sqlite_statement s = m_db.prepare(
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

    void replace_all(const std::vector<catalogue_entry>& entries) override {
        // Validation runs before any transaction begins, so a rejected list changes nothing.
        validate_catalogue(entries);
        // The delete and all inserts share one transaction: an exception rolls back to the old
        // rows, and readers see either the old catalogue or the new one.
        sqlite_transaction transaction(m_db);
        m_db.exec("DELETE FROM component");
        sqlite_statement s = m_db.prepare(
            "INSERT INTO component (file_key, file_name, name, version, release_date, author,"
            " release_notes, download_link, ignore_reason) VALUES (?,?,?,?,?,?,?,?,?)");
        for (const catalogue_entry& e : entries) {
            // reset also clears the previous entry's bindings, so no value carries over to the
            // next row.
            s.reset();
            // file_key is the primary key, so two entries with the same key make the insert throw,
            // and the whole replacement is rolled back.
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

private:
    sqlite_connection m_db;
};

}  // namespace

// Opening and migration happen in the constructor, so failures surface as exceptions from this
// call.
std::unique_ptr<catalogue_store> open_sqlite_catalogue_store(const std::string& path) {
    return std::make_unique<sqlite_catalogue_store>(path);
}

// The catalogue in PostgreSQL: the table of schema step 1. A replacement announces
// itself on catalogue_changed_channel in its own transaction, so listeners hear of
// it exactly when it is committed.
#include <pqxx/pqxx>

#include <stdexcept>

#include "server/catalogue/catalogue_store.h"
#include "server/store/postgres_link.h"
#include "server/store/schema_migrations.h"

namespace {

// libpqxx sends a null pointer parameter as SQL NULL, so an absent optional text is stored as NULL
// rather than as an empty string.
const char* text_or_null(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

// The inverse of text_or_null when reading: NULL becomes an empty optional, and any other value
// becomes its text.
std::optional<std::string> optional_text(const pqxx::field& field) {
    if (field.is_null()) return std::nullopt;
    return field.as<std::string>();
}

// PostgreSQL text cannot hold a zero byte; SQLite can. Refuse it rather than cut there.
void refuse_zero_bytes(const std::vector<catalogue_entry>& entries) {
    for (const catalogue_entry& e : entries) {
        // file_name and name are plain strings, so they are wrapped here to let one loop check all
        // eight texts. Absent optionals fail the test below and are skipped.
        for (const std::optional<std::string>& text :
             {std::optional<std::string>(e.file_name), std::optional<std::string>(e.name), e.version, e.release_date,
              e.author, e.release_notes, e.download_link, e.ignore_reason}) {
            // The first text that holds a zero byte throws before any statement runs, so the table
            // stays as it was.
            if (text && text->find('\0') != std::string::npos)
                throw std::invalid_argument("catalogue entry " + e.file_name +
                                            ": a text holds a zero byte, which PostgreSQL cannot keep");
        }
    }
}

class postgres_catalogue_store : public catalogue_store {
public:
    explicit postgres_catalogue_store(const std::string& uri) : m_link(uri, "catalogue") {}

    std::vector<catalogue_entry> read_all() override {
        std::vector<catalogue_entry> entries;
        m_link.run([&](pqxx::connection& c) {
            pqxx::read_transaction t(c);
            // Ordered bytewise whatever the database's collation, as SQLite orders.
            pqxx::result rows = t.exec(
                "SELECT file_name, name, version, release_date, author, release_notes, download_link,"
                " ignore_reason FROM component ORDER BY file_key COLLATE \"C\"");
            // Columns are read by position, in the order of the SELECT list. file_name and name
            // are read as plain strings, and the other six go through optional_text.
            for (const pqxx::row& row : rows) {
                catalogue_entry e;
                e.file_name = row[0].as<std::string>();
                e.name = row[1].as<std::string>();
                e.version = optional_text(row[2]);
                e.release_date = optional_text(row[3]);
                e.author = optional_text(row[4]);
                e.release_notes = optional_text(row[5]);
                e.download_link = optional_text(row[6]);
                e.ignore_reason = optional_text(row[7]);
                entries.push_back(std::move(e));
            }
        });
        return entries;
    }

    // Both checks run before connecting, so a refused list never reaches the database. The delete,
    // the inserts and the notification share one transaction. Readers therefore see either the old
    // catalogue or the new one, and a failure part way leaves the old catalogue in place.
    void replace_all(const std::vector<catalogue_entry>& entries) override {
        validate_catalogue(entries);
        refuse_zero_bytes(entries);
        m_link.run([&](pqxx::connection& c) {
            pqxx::work t(c);
            t.exec("DELETE FROM component");
            for (const catalogue_entry& e : entries) {
                // file_key is computed by file_name_key from the file name; read_all orders by
                // this column.
                t.exec_params(
                    "INSERT INTO component (file_key, file_name, name, version, release_date, author,"
                    " release_notes, download_link, ignore_reason) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                    file_name_key(e.file_name), e.file_name, e.name, text_or_null(e.version),
                    text_or_null(e.release_date), text_or_null(e.author), text_or_null(e.release_notes),
                    text_or_null(e.download_link), text_or_null(e.ignore_reason));
            }
            t.exec_params("SELECT pg_notify($1, '')", std::string(catalogue_changed_channel));
            // Without this commit the work's destructor rolls everything back, the notification
            // included.
            t.commit();
        });
    }

private:
    postgres_link m_link;
};

}  // namespace

// Only builds the store. postgres_link connects on the first read_all or replace_all.
std::unique_ptr<catalogue_store> open_postgres_catalogue_store(const std::string& uri) {
    auto store = std::make_unique<postgres_catalogue_store>(uri);
    return store;
}

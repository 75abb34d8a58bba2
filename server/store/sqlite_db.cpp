/*
 * Wraps the SQLite C API for the stores. A connection owns the sqlite3 handle and turns every
 * failure into a std::runtime_error through fail. A statement owns its sqlite3_stmt through a
 * unique_ptr whose deleter finalizes it, and it reports errors through a pointer to its
 * connection, so it must not outlive that connection. A transaction begins with BEGIN IMMEDIATE
 * and rolls back in its destructor unless commit succeeded.
 */
#include "server/store/sqlite_db.h"

#include <sqlite3.h>

#include <stdexcept>

namespace {

// Another connection may hold the write lock for a moment (a batch being written).
constexpr int busy_timeout_ms = 5000;

}  // namespace

sqlite_connection::sqlite_connection(const std::string& path, std::string subject) : m_subject(std::move(subject)) {
    // SQLITE_OPEN_NOMUTEX drops SQLite's per-connection locking, which is why a connection belongs
    // to one thread at a time.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open may still allocate a handle carrying the error. The message is copied
        // before sqlite3_close, which does nothing on a null handle.
        std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error(m_subject + ": cannot open " + path + ": " + message);
    }
    // A locked database makes calls wait up to 5 s before failing with a busy error, instead of
    // failing at once.
    sqlite3_busy_timeout(m_db, busy_timeout_ms);
}

sqlite_connection::~sqlite_connection() { sqlite3_close(m_db); }

void sqlite_connection::fail(const std::string& action) const {
    throw std::runtime_error(m_subject + ": " + action + ": " + sqlite3_errmsg(m_db));
}

void sqlite_connection::exec(const char* sql) {
    // The failing SQL text itself becomes the message's action, so schema errors name their
    // statement.
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
}

sqlite_statement sqlite_connection::prepare(const char* sql) {
    sqlite3_stmt* raw = nullptr;
    // A length of -1 reads up to the terminating NUL; only the first statement in the text is
    // compiled.
    if (sqlite3_prepare_v2(m_db, sql, -1, &raw, nullptr) != SQLITE_OK) fail("prepare");
    return sqlite_statement(*this, raw);
}

// Counts rows changed by the most recent INSERT, UPDATE or DELETE on this connection; INSERT OR
// IGNORE that skips a row gives 0.
int64_t sqlite_connection::changes() const { return sqlite3_changes64(m_db); }

void sqlite_statement::finalize::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

sqlite_statement::sqlite_statement(const sqlite_connection& connection, sqlite3_stmt* statement)
    : m_connection(&connection), m_statement(statement) {}

void sqlite_statement::bind_text(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` may be destroyed before the
    // statement runs.
    if (sqlite3_bind_text64(m_statement.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK)
        m_connection->fail("bind");
}

void sqlite_statement::bind_optional(int index, const std::optional<std::string>& text) {
    if (text)
        bind_text(index, *text);
    else if (sqlite3_bind_null(m_statement.get(), index) != SQLITE_OK)
        m_connection->fail("bind");
}

void sqlite_statement::bind_int64(int index, int64_t value) {
    if (sqlite3_bind_int64(m_statement.get(), index, value) != SQLITE_OK) m_connection->fail("bind");
}

bool sqlite_statement::step() {
    int result = sqlite3_step(m_statement.get());
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    // fail is [[noreturn]] and always throws, so this path never returns a value.
    m_connection->fail("step");
}

void sqlite_statement::run() {
    // A row from a statement meant to return none is treated as an error.
    if (step()) m_connection->fail("a statement without results returned a row");
}

void sqlite_statement::reset() {
    // Clearing the bindings makes any parameter left unbound on the next use NULL rather than the
    // previous value.
    sqlite3_reset(m_statement.get());
    sqlite3_clear_bindings(m_statement.get());
}

std::string sqlite_statement::column_text(int column) const {
    // Read as a blob: the bytes exactly as stored, zero bytes included.
    const void* data = sqlite3_column_blob(m_statement.get(), column);
    int size = sqlite3_column_bytes(m_statement.get(), column);
    // A NULL or empty value gives a null pointer, and both become an empty string.
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

std::optional<std::string> sqlite_statement::column_optional(int column) const {
    // NULL is told apart by column type, so an empty string stays present and is not treated as
    // absent.
    if (sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL) return std::nullopt;
    return column_text(column);
}

int64_t sqlite_statement::column_int64(int column) const { return sqlite3_column_int64(m_statement.get(), column); }

sqlite_transaction::sqlite_transaction(sqlite_connection& connection) : m_connection(connection) {
    // IMMEDIATE takes the write lock at once, waiting up to the busy timeout, so two writers
    // cannot both read and then collide on upgrade.
    m_connection.exec("BEGIN IMMEDIATE");
}

sqlite_transaction::~sqlite_transaction() {
    // The result is ignored because a destructor must not throw.
    if (!m_done) sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void sqlite_transaction::commit() {
    // m_done is set only after COMMIT succeeds; if COMMIT throws, the destructor still attempts
    // ROLLBACK.
    m_connection.exec("COMMIT");
    m_done = true;
}

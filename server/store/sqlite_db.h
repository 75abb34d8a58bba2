// The SQLite connection and statement handling that the server's stores share. A
// connection and its statements belong to one thread at a time. Every failure throws
// std::runtime_error whose message begins with the connection's subject (e.g.
// "catalogue: ...") and ends with SQLite's own message.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

class sqlite_statement;

class sqlite_connection {
public:
    // Opens `path`, creating the file when missing. `subject` names the data in messages.
    sqlite_connection(const std::string& path, std::string subject);
    ~sqlite_connection();
    sqlite_connection(const sqlite_connection&) = delete;
    sqlite_connection& operator=(const sqlite_connection&) = delete;

    // Runs statements without results (schema, pragmas, transaction control).
    void exec(const char* sql);
    sqlite_statement prepare(const char* sql);
    int64_t changes() const;

    [[noreturn]] void fail(const std::string& action) const;
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    std::string m_subject;
};

// A prepared statement: bind (1-based), step, read columns (0-based), reset to reuse.
class sqlite_statement {
public:
    sqlite_statement(const sqlite_connection& connection, sqlite3_stmt* statement);
    sqlite_statement(sqlite_statement&&) noexcept = default;

    void bind_text(int index, const std::string& text);
    void bind_optional(int index, const std::optional<std::string>& text);  // absent: NULL
    void bind_int64(int index, int64_t value);

    // True while a row is ready, false when done.
    bool step();
    // Steps a statement that returns no rows.
    void run();
    void reset();

    std::string column_text(int column) const;
    std::optional<std::string> column_optional(int column) const;  // NULL: absent
    int64_t column_int64(int column) const;

private:
    struct finalize {
        void operator()(sqlite3_stmt* s) const;
    };
    const sqlite_connection* m_connection;
    std::unique_ptr<sqlite3_stmt, finalize> m_statement;
};

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless commit() ran, so an
// exception leaves the database as it was.
class sqlite_transaction {
public:
    explicit sqlite_transaction(sqlite_connection& connection);
    ~sqlite_transaction();
    sqlite_transaction(const sqlite_transaction&) = delete;
    sqlite_transaction& operator=(const sqlite_transaction&) = delete;
    void commit();

private:
    sqlite_connection& m_connection;
    bool m_done = false;
};

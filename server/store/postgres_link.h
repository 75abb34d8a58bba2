// A connection to the PostgreSQL database of the stores, made when first needed and
// made again after it broke. Belongs to one thread at a time.
//
// run() translates failures: the server unreachable or the connection lost (a commit
// whose outcome is unknown included) throw store_unavailable, and the next run()
// connects anew; any other database failure throws std::runtime_error. Messages begin
// with the link's subject ("catalogue: ...").
#pragma once

#include <pqxx/connection>
#include <pqxx/errorhandler>

#include <functional>
#include <memory>
#include <string>

#include "server/server_limits.h"

// Notices (e.g. "relation already exists, skipping") would go to standard error.
class quiet_notices : public pqxx::errorhandler {
public:
    explicit quiet_notices(pqxx::connection_base& connection) : pqxx::errorhandler(connection) {}
    bool operator()(const char[]) noexcept override { return false; }
};

struct postgres_connection_holder {
    explicit postgres_connection_holder(const std::string& uri) : connection(uri), notices(connection) {}
    pqxx::connection connection;
    quiet_notices notices;
};

class postgres_link {
public:
    // `connect_timeout_seconds`: libpq's, at least 2.
    postgres_link(const std::string& uri, std::string subject,
                  int connect_timeout_seconds = server_limits::postgres_connect_timeout_seconds);
    ~postgres_link();
    postgres_link(const postgres_link&) = delete;
    postgres_link& operator=(const postgres_link&) = delete;

    // Runs `work` on the connection, connecting first when needed.
    void run(const std::function<void(pqxx::connection&)>& work);
    // Drops the connection (the next run() connects again).
    void disconnect();

    const std::string& subject() const { return m_subject; }

private:
    std::string m_uri;
    std::string m_subject;
    std::unique_ptr<postgres_connection_holder> m_open;
};

// Opens a connection to `uri` with the server's settings: the connect timeout, TCP
// keep-alive (a silent peer is noticed within a minute), and database notices kept
// off standard error, which holds the JSON log. Throws pqxx::broken_connection.
std::unique_ptr<postgres_connection_holder> connect_postgres(const std::string& uri, int connect_timeout_seconds);

// Applies the schema steps missing in the PostgreSQL database (schema_migrations.h),
// one transaction each, under an advisory lock so that nodes migrating at once do
// not collide; answers the database's version. Throws as run() does.
int migrate_postgres(postgres_link& link);
// The database's schema version (0 before the first migration). Throws as run() does.
int postgres_schema_version(postgres_link& link);

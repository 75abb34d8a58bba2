#include "server/store/postgres_link.h"

#include <poll.h>

#include <pqxx/pqxx>

#include <ctime>
#include <set>

#include "server/store/schema_migrations.h"
#include "server/store/store_errors.h"

namespace {

std::string with_parameters(const std::string& uri, int connect_timeout_seconds) {
    std::string parameters = "connect_timeout=" + std::to_string(connect_timeout_seconds) +
                             "&application_name=update-server&keepalives_idle=20&keepalives_interval=5"
                             "&keepalives_count=4";
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + parameters;
}

// SQLSTATE classes 08 (connection exception) and 57 (operator intervention: the
// server shutting down or restarting) mean "not reachable now", not a wrong query.
bool is_unreachable(const pqxx::sql_error& e) {
    const std::string& state = e.sqlstate();
    return state.rfind("08", 0) == 0 || state.rfind("57", 0) == 0;
}

// An arbitrary number that all update-server processes take to migrate one at a time.
constexpr long long migration_lock = 0x7570646174657331;  // "updates1"

std::set<int> applied_versions(pqxx::transaction_base& t) {
    std::set<int> applied;
    for (const pqxx::row& row : t.exec("SELECT version FROM schema_version")) applied.insert(row[0].as<int>());
    return applied;
}

const std::set<schema_part> both_parts = {schema_part::catalogue, schema_part::statistics};

}  // namespace

std::unique_ptr<postgres_connection_holder> connect_postgres(const std::string& uri, int connect_timeout_seconds) {
    return std::make_unique<postgres_connection_holder>(with_parameters(uri, connect_timeout_seconds));
}

postgres_link::postgres_link(const std::string& uri, std::string subject, int connect_timeout_seconds)
    : m_uri(with_parameters(uri, connect_timeout_seconds)), m_subject(std::move(subject)) {}

postgres_link::~postgres_link() = default;

void postgres_link::disconnect() { m_open.reset(); }

namespace {

// An idle connection has nothing to read unless the server ended it (a shutdown
// sends a last message, then closes). Such a connection is dropped before use: the
// statement would fail anyway, and libpqxx leaks the server's last message when it
// reads it in the middle of a statement.
bool ended_by_server(pqxx::connection& connection) {
    pollfd socket{connection.sock(), POLLIN, 0};
    return socket.fd < 0 || poll(&socket, 1, 0) != 0;
}

}  // namespace

void postgres_link::run(const std::function<void(pqxx::connection&)>& work) {
    try {
        if (m_open && ended_by_server(m_open->connection)) m_open.reset();
        if (!m_open) m_open = std::make_unique<postgres_connection_holder>(m_uri);
        work(m_open->connection);
    } catch (const pqxx::broken_connection& e) {
        m_open.reset();
        throw store_unavailable(m_subject + ": PostgreSQL not reachable: " + e.what());
    } catch (const pqxx::in_doubt_error& e) {
        m_open.reset();
        throw store_unavailable(m_subject + ": connection lost during a commit: " + e.what());
    } catch (const pqxx::sql_error& e) {
        if (is_unreachable(e)) {
            m_open.reset();
            throw store_unavailable(m_subject + ": PostgreSQL not reachable: " + e.what());
        }
        throw std::runtime_error(m_subject + ": " + e.what());
    } catch (const pqxx::failure& e) {
        // libpq reports a connection that died between statements as a plain failure.
        bool open = m_open && m_open->connection.is_open();
        m_open.reset();
        if (!open) throw store_unavailable(m_subject + ": PostgreSQL not reachable: " + e.what());
        throw std::runtime_error(m_subject + ": " + e.what());
    }
}

int postgres_schema_version(postgres_link& link) {
    int version = 0;
    link.run([&](pqxx::connection& c) {
        pqxx::read_transaction t(c);
        if (t.exec("SELECT to_regclass('schema_version') IS NOT NULL")[0][0].as<bool>())
            version = schema_version_of(applied_versions(t), both_parts);
    });
    return version;
}

int migrate_postgres(postgres_link& link) {
    for (const migration_step& step : migration_steps()) {
        link.run([&](pqxx::connection& c) {
            pqxx::work t(c);
            t.exec("SELECT pg_advisory_xact_lock(" + std::to_string(migration_lock) + ")");
            t.exec(schema_version_table_sql);
            if (applied_versions(t).count(step.version)) return;
            for (const char* sql : step_sql(step, sql_dialect::postgres)) t.exec(sql);
            t.exec_params("INSERT INTO schema_version (version, applied) VALUES ($1, now()::text)", step.version);
            t.commit();
        });
    }
    return postgres_schema_version(link);
}

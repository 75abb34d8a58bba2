// The PostgreSQL server of a test program: started on first use by
// deploy/postgres_local.sh in a temporary folder on a free loopback port, once per
// program, and stopped when the program ends. A watchdog process stops it (by its
// PID) and removes the folder should the program end without doing so (a crash, a
// sanitizer abort), so no test run leaves a server behind.
#pragma once

#include <sys/types.h>

#include <string>

class postgres_cluster {
public:
    // The program's cluster, started now if it is not yet; null when PostgreSQL's
    // server programs are not installed (missing_reason() says so). Throws
    // std::runtime_error when they are there but the cluster does not start.
    static postgres_cluster* shared();
    static std::string missing_reason();

    // A new empty database, not migrated; answers its URI (which names the cluster's
    // password file: connections without the password are refused).
    std::string new_database();
    // A new database migrated to this program's schema; answers its URI.
    std::string new_migrated_database();

    // Stops the server fast (ending its connections) and starts it again on the same
    // port, for tests of what a restart does to the server's clients.
    void stop();
    void start();

    int port() const { return m_port; }
    pid_t pid() const;

    ~postgres_cluster();

private:
    postgres_cluster();
    void start_watchdog();

    std::string m_folder;
    int m_port = 0;
    int m_watchdog_pipe = -1;  // write end: the watchdog stops the server when it closes
    pid_t m_watchdog = -1;
    int m_databases = 0;
    std::string m_uri_query;  // "?passfile=..." of the URI the script printed
};

#include "postgres_cluster.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "server/store/store_location.h"

namespace {

const std::string script = std::string(PROJECT_DIR) + "/deploy/postgres_local.sh";

int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(s);
        throw std::runtime_error("no free port");
    }
    close(s);
    return ntohs(address.sin_port);
}

// Runs a shell command; answers its exit status and its output (both streams).
int run(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    int status = pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool binaries_missing(std::string* reason) {
    // The script's own search: exit status 3 when it finds no server programs.
    std::string output;
    if (run(script + " bindir", &output) == 0) return false;
    if (reason) *reason = output;
    return true;
}

postgres_cluster* the_cluster = nullptr;

// Stops the cluster when the program ends normally; the watchdog covers the rest.
struct cluster_owner {
    std::unique_ptr<postgres_cluster> cluster;
};
cluster_owner owner;

}  // namespace

std::string postgres_cluster::missing_reason() {
    std::string reason;
    if (!binaries_missing(&reason)) return "";
    return "PostgreSQL server programs are not installed (scripts/setup.sh installs the 'postgresql' package): " +
           reason;
}

postgres_cluster* postgres_cluster::shared() {
    if (the_cluster) return the_cluster;
    if (binaries_missing(nullptr)) return nullptr;
    owner.cluster.reset(new postgres_cluster());
    the_cluster = owner.cluster.get();
    return the_cluster;
}

postgres_cluster::postgres_cluster() {
    char pattern[] = "/tmp/update-server-pg-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    m_folder = pattern;
    m_port = free_port();
    start();
    start_watchdog();
}

postgres_cluster::~postgres_cluster() {
    stop();
    if (m_watchdog_pipe >= 0) {
        // Told that all is done, the watchdog ends without touching anything.
        (void)!write(m_watchdog_pipe, "x", 1);
        close(m_watchdog_pipe);
        waitpid(m_watchdog, nullptr, 0);
    }
    std::system(("rm -rf '" + m_folder + "'").c_str());
}

void postgres_cluster::start() {
    std::string output;
    if (run(script + " start '" + m_folder + "/pg' " + std::to_string(m_port), &output) != 0)
        throw std::runtime_error("PostgreSQL did not start: " + output);
    // The URI the script prints ends in the parameters that carry the password.
    size_t uri = output.rfind("postgresql://");
    size_t query = uri == std::string::npos ? uri : output.find('?', uri);
    if (query == std::string::npos) throw std::runtime_error("postgres_local.sh printed no URI: " + output);
    m_uri_query = output.substr(query, output.find_first_of("\r\n", query) - query);
}

void postgres_cluster::stop() {
    std::string output;
    run(script + " stop '" + m_folder + "/pg'", &output);
}

pid_t postgres_cluster::pid() const {
    std::ifstream file(m_folder + "/pg/data/postmaster.pid");
    pid_t pid = -1;
    file >> pid;
    return pid;
}

void postgres_cluster::start_watchdog() {
    int ends[2];
    // Close-on-exec: a server started later must not hold the write end open.
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::string folder = m_folder;
    std::string pid_file = m_folder + "/pg/data/postmaster.pid";
    m_watchdog = fork();
    if (m_watchdog < 0) throw std::runtime_error("fork failed");
    if (m_watchdog == 0) {
        close(ends[1]);
        char byte;
        // Returns 1 when told all is done, 0 (end of file) when the program died.
        if (read(ends[0], &byte, 1) == 1) _exit(0);
        // Only plain system calls here: the program may have had threads at fork().
        char text[32] = {};
        int file = open(pid_file.c_str(), O_RDONLY);
        if (file >= 0) (void)!read(file, text, sizeof text - 1);
        pid_t server = static_cast<pid_t>(atoi(text));
        if (server > 0) {
            kill(server, SIGINT);  // PostgreSQL's fast shutdown
            for (int i = 0; i < 100 && kill(server, 0) == 0; ++i) usleep(100000);
            kill(server, SIGKILL);
        }
        execl("/bin/rm", "rm", "-rf", folder.c_str(), static_cast<char*>(nullptr));
        _exit(1);
    }
    close(ends[0]);
    m_watchdog_pipe = ends[1];
}

std::string postgres_cluster::new_database() {
    std::string name = "test_" + std::to_string(getpid()) + "_" + std::to_string(++m_databases);
    std::string base = "postgresql://postgres@127.0.0.1:" + std::to_string(m_port);
    pqxx::connection connection(base + "/postgres" + m_uri_query);
    pqxx::nontransaction t(connection);
    t.exec("CREATE DATABASE " + name);
    return base + "/" + name + m_uri_query;
}

std::string postgres_cluster::new_migrated_database() {
    std::string uri = new_database();
    migrate_stores(locate_stores(uri));
    return uri;
}

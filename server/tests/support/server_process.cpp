/*
 * Runs the update server program as a child process for the tests. spawn forks and execs the
 * program, with its output appended to a log. server_process either imports a catalogue or takes
 * an existing database, starts "serve" on port 0 and reads the chosen port back from the log.
 * temporary_folder gives each instance its own folder for the catalogue, database and log, and
 * removes it on destruction. Tests poll the log with wait_for_log and end the child with
 * signal_and_wait, and the destructor kills the child if it still runs.
 */
#include "server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include "server/file_io.h"
#include "test_keys.h"

namespace {

pid_t spawn(const std::vector<std::string>& arguments, const std::string& output_path) {
    std::vector<char*> argv;
    std::string program = UPDATE_SERVER_PROGRAM;
    // argv points into program and copies, both of which live until execv, so every pointer in it
    // is still valid in the child.
    argv.push_back(&program[0]);
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // An empty path sends the child's output to /dev/null. A named log is opened for
        // appending, so output adds to whatever the file already holds.
        int out = output_path.empty() ? open("/dev/null", O_WRONLY)
                                      : open(output_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execv(argv[0], argv.data());
        // Exit status 127 means execv failed, and callers see it like any other exit status.
        _exit(127);
    }
    return pid;
}

int wait_exit(pid_t pid) {
    int status = 0;
    // Answers -1 when waiting fails or when the child ended by a signal instead of exiting.
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int run_update_server(const std::vector<std::string>& arguments, const std::string& output_path) {
    return wait_exit(spawn(arguments, output_path));
}

temporary_folder::temporary_folder() {
    char pattern[] = "/tmp/update-server-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

temporary_folder::~temporary_folder() { std::system(("rm -rf '" + m_path + "'").c_str()); }

server_process::server_process(const std::string& catalogue_json, const std::vector<std::string>& extra_arguments) {
    write_new_file(m_folder.file("catalogue.json"), catalogue_json, 0644);
    // The program's own catalogue import builds the database first. A non-zero exit throws before
    // any server is started.
    if (run_update_server({"catalogue", "import", "--db", m_folder.file("catalogue.db"), "--from",
                           m_folder.file("catalogue.json")}) != 0)
        throw std::runtime_error("catalogue import failed");
    start(m_folder.file("catalogue.db"), extra_arguments);
}

server_process::server_process(const existing_db& database, const std::vector<std::string>& extra_arguments) {
    start(database.db, extra_arguments);
}

void server_process::start(const std::string& db, const std::vector<std::string>& extra_arguments) {
    std::vector<std::string> arguments = {
        "serve",  "--db", db, "--key", dev_key_path("private.pem"), "--public-url", "http://updates.tendwell.test/au",
        "--port", "0"};
    arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
    m_pid = spawn(arguments, m_folder.file("server.log"));
    std::smatch match;
    std::string text;
    if (wait_for_log("\"event\":\"listening\"")) {
        text = log();
        if (std::regex_search(text, match, std::regex("127\\.0\\.0\\.1:([0-9]+),"))) {
            m_port = std::stoi(match[1].str());
            return;
        }
    }
    // The destructor does not run for a constructor that throws: end the process here.
    signal_and_wait(SIGKILL);
    throw std::runtime_error("the server did not start: " + log());
}

server_process::~server_process() {
    // m_pid is -1 after signal_and_wait, so a process that has already ended is not signalled
    // again.
    if (m_pid > 0) signal_and_wait(SIGKILL);
}

std::string server_process::log() const {
    // Answers an empty text until the child has created the log file.
    return file_exists(m_folder.file("server.log")) ? read_file(m_folder.file("server.log")) : "";
}

bool server_process::wait_for_log(const std::string& text, int seconds) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        // Rereads the whole log every 20 ms, so a match counts wherever it appears, including
        // output written before the call.
        if (log().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int server_process::signal_and_wait(int signal) {
    kill(m_pid, signal);
    int status = wait_exit(m_pid);
    // m_pid is cleared whatever the status, so the destructor skips this process.
    m_pid = -1;
    return status;
}

// Reads VmHWM, the resident-set high-water mark, from the Linux status file. Answers -1 when the
// file or the line is missing, as after signal_and_wait has set m_pid to -1.
long server_process::peak_memory_kib() const {
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

/*
 * Turns the program's arguments into a command_line and builds the help text. The first word picks
 * the command; each command has a parse function that reads its options in any order, with a later
 * repeat replacing an earlier value, then checks required options and forbidden combinations once
 * the loop ends. Every problem is thrown as std::invalid_argument carrying a message for the user.
 * No arguments, or a help word, returns the default command_line unchanged.
 */
#include "server/command_line.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "server/store/store_location.h"

namespace {

// A cursor over the argument list; it holds a reference, so the list must outlive the reader, as
// it does inside parse_command_line.
class argument_reader {
public:
    explicit argument_reader(const std::vector<std::string>& arguments) : m_arguments(arguments) {}
    bool done() const { return m_next >= m_arguments.size(); }
    // No bounds check here: callers test done() first or go through value_of.
    const std::string& next() { return m_arguments[m_next++]; }
    // Takes the next argument whatever it is, so "--db --port" makes "--port" the database path.
    const std::string& value_of(const std::string& option) {
        if (done()) throw std::invalid_argument(option + " needs a value");
        return next();
    }

private:
    const std::vector<std::string>& m_arguments;
    size_t m_next = 0;
};

// stoi throws on non-numbers and on values beyond int; the catch leaves port at -1 or used short
// of the length, so the check below refuses them. Trailing text such as "80x" gives used 2 against
// length 3, and empty text leaves port at -1.
int parse_port(const std::string& text) {
    size_t used = 0;
    int port = -1;
    try {
        port = std::stoi(text, &used);
    } catch (const std::exception&) {
    }
    if (used != text.size() || port < 0 || port > 65535)
        throw std::invalid_argument("--port needs a number from 0 to 65535");
    return port;
}

uint64_t parse_count(const std::string& option, const std::string& text) {
    size_t used = 0;
    unsigned long long value = 0;
    try {
        value = std::stoull(text, &used);
    } catch (const std::exception&) {
    }
    // The '-' test is needed because stoull accepts "-1" and wraps it to a huge value; the empty
    // test comes first so that text[0] is only read on non-empty text.
    if (text.empty() || text[0] == '-' || used != text.size() || value < 1 || value > 1000000)
        throw std::invalid_argument(option + " needs a number from 1 to 1000000");
    return value;
}

int64_t parse_count_days(const std::string& text) {
    size_t used = 0;
    long long days = 0;
    try {
        days = std::stoll(text, &used);
    } catch (const std::exception&) {
    }
    // The lower bound is the sample's own retention, so counts are never kept for fewer days than
    // samples are.
    if (used != text.size() || days < server_limits::statistics_sample_days ||
        days > server_limits::max_statistics_count_days)
        throw std::invalid_argument("--statistics-count-days needs a number from " +
                                    std::to_string(server_limits::statistics_sample_days) + " to " +
                                    std::to_string(server_limits::max_statistics_count_days));
    return days;
}

// Required options and combinations are checked after the loop, so options may come in any order;
// --trusted-proxy appends, and every other option overwrites.
void parse_serve(argument_reader& in, command_line& c) {
    while (!in.done()) {
        const std::string& option = in.next();
        if (option == "--listen")
            c.listen_address = in.value_of(option);
        else if (option == "--port")
            c.port = parse_port(in.value_of(option));
        else if (option == "--db")
            c.db_path = in.value_of(option);
        else if (option == "--key")
            c.key_path = in.value_of(option);
        else if (option == "--strong-key")
            c.strong_key_path = in.value_of(option);
        else if (option == "--stats-db")
            c.statistics_db_path = in.value_of(option);
        else if (option == "--public-url")
            c.public_url = in.value_of(option);
        else if (option == "--message")
            c.message = in.value_of(option);
        else if (option == "--statistics-rate")
            c.statistics_per_minute = parse_count(option, in.value_of(option));
        else if (option == "--statistics-burst")
            c.statistics_burst = parse_count(option, in.value_of(option));
        else if (option == "--trusted-proxy")
            c.trusted_proxies.push_back(in.value_of(option));
        else if (option == "--statistics-count-days")
            c.statistics_count_days = parse_count_days(in.value_of(option));
        else if (option == "--test-fault") {
            const std::string& name = in.value_of(option);
            // An unknown name yields no value and is refused here, rather than leaving the fault
            // unchanged.
            std::optional<test_fault> fault = parse_test_fault(name);
            if (!fault) throw std::invalid_argument("unknown test fault " + name + " (see --help)");
            c.fault = *fault;
        } else {
            throw std::invalid_argument("unknown option " + option + " for serve");
        }
    }
    if (c.db_path.empty()) throw std::invalid_argument("serve needs --db");
    // is_postgres_uri decides the store: with PostgreSQL the statistics live in the same database,
    // so a separate file is refused.
    if (is_postgres_uri(c.db_path) && !c.statistics_db_path.empty())
        throw std::invalid_argument("--stats-db is for SQLite: with PostgreSQL the statistics share its database");
    if (c.key_path.empty()) throw std::invalid_argument("serve needs --key");
    // Some faults corrupt the strong signature, and that needs a strong key to sign with in the
    // first place.
    if (needs_strong_key(c.fault) && c.strong_key_path.empty())
        throw std::invalid_argument("test fault " + std::string(test_fault_name(c.fault)) +
                                    " breaks the strong signature: it needs --strong-key");
    if (c.public_url.empty()) throw std::invalid_argument("serve needs --public-url");
}

// keygen has no required options; anything left unset keeps its default.
void parse_keygen(argument_reader& in, command_line& c) {
    while (!in.done()) {
        const std::string& option = in.next();
        if (option == "--out")
            c.key_folder = in.value_of(option);
        else if (option == "--prefix")
            c.key_prefix = in.value_of(option);
        else if (option == "--strong-only")
            c.strong_key_only = true;
        else
            throw std::invalid_argument("unknown option " + option + " for keygen");
    }
}

// The verb must come before any option, and it picks the name of the file option: import accepts
// only --from and export only --to, so "catalogue import --to x" is an unknown option.
void parse_catalogue(argument_reader& in, command_line& c) {
    if (in.done()) throw std::invalid_argument("catalogue needs import or export");
    const std::string& verb = in.next();
    if (verb == "import")
        c.what = command_line::action::catalogue_import;
    else if (verb == "export")
        c.what = command_line::action::catalogue_export;
    else
        throw std::invalid_argument("catalogue needs import or export, not " + verb);
    const char* file_option = c.what == command_line::action::catalogue_import ? "--from" : "--to";
    while (!in.done()) {
        const std::string& option = in.next();
        if (option == "--db")
            c.db_path = in.value_of(option);
        else if (option == file_option)
            c.json_path = in.value_of(option);
        else
            throw std::invalid_argument("unknown option " + option + " for catalogue " + verb);
    }
    if (c.db_path.empty()) throw std::invalid_argument("catalogue " + verb + " needs --db");
}

void parse_statistics(argument_reader& in, command_line& c) {
    // Short-circuit evaluation reads the verb only when one is there; any word other than export
    // is refused.
    if (in.done() || in.next() != "export") throw std::invalid_argument("statistics needs export");
    c.what = command_line::action::statistics_export;
    while (!in.done()) {
        const std::string& option = in.next();
        if (option == "--db")
            c.db_path = in.value_of(option);
        else if (option == "--to")
            c.json_path = in.value_of(option);
        else
            throw std::invalid_argument("unknown option " + option + " for statistics export");
    }
    if (c.db_path.empty()) throw std::invalid_argument("statistics export needs --db");
}

void parse_db(argument_reader& in, command_line& c) {
    // The same pattern as statistics export: migrate must be the first word after db.
    if (in.done() || in.next() != "migrate") throw std::invalid_argument("db needs migrate");
    c.what = command_line::action::db_migrate;
    while (!in.done()) {
        const std::string& option = in.next();
        if (option == "--db")
            c.db_path = in.value_of(option);
        else if (option == "--stats-db")
            c.statistics_db_path = in.value_of(option);
        else
            throw std::invalid_argument("unknown option " + option + " for db migrate");
    }
    if (c.db_path.empty()) throw std::invalid_argument("db migrate needs --db");
    // This is the same PostgreSQL and --stats-db check that serve makes.
    if (is_postgres_uri(c.db_path) && !c.statistics_db_path.empty())
        throw std::invalid_argument("--stats-db is for SQLite: with PostgreSQL the statistics share its database");
}

}  // namespace

command_line parse_command_line(const std::vector<std::string>& arguments) {
    command_line c;
    argument_reader in(arguments);
    // No arguments leaves the command_line as default-constructed.
    if (in.done()) return c;
    const std::string& command = in.next();
    // Help words count only in the first position; after a command, "--help" is an unknown option.
    if (command == "--help" || command == "-h" || command == "help") return c;
    if (command == "serve") {
        c.what = command_line::action::serve;
        parse_serve(in, c);
    } else if (command == "keygen") {
        c.what = command_line::action::keygen;
        parse_keygen(in, c);
    } else if (command == "catalogue") {
        // catalogue, statistics and db set c.what themselves, because their verb decides the
        // action.
        parse_catalogue(in, c);
    } else if (command == "statistics") {
        parse_statistics(in, c);
    } else if (command == "db") {
        parse_db(in, c);
    } else {
        throw std::invalid_argument("unknown command " + command + " (see --help)");
    }
    return c;
}

// Built when called, so the defaults it quotes come from server_limits and match the values the
// parser uses.
std::string usage_text() {
    std::string text =
        "update-server: answers and signs the update checks of the Tendwell component.\n"
        "\n"
        "  update-server serve --db FILE|URI --key PRIVATE.pem --public-url URL [--stats-db FILE]\n"
        "                      [--strong-key STRONG-PRIVATE.pem] [--listen ADDRESS] [--port N]\n"
        "                      [--message TEXT] [--test-fault NAME]\n"
        "                      [--statistics-rate N] [--statistics-burst N] [--trusted-proxy ADDRESS]...\n"
        "                      [--statistics-count-days N]\n"
        "      Serves POST /au. --public-url is the endpoint URL exactly as the client was\n"
        "      built with it (e.g. http://updates.tendwell.test/au): answers echo the\n"
        "      client's replay key followed by it. --strong-key (made by keygen) adds to\n"
        "      every answer a second signature, ECDSA P-256 with SHA-256, sent as\n"
        "      X-VLRAAU-Signature-ES256; clients that have once seen it verify refuse\n"
        "      answers without it from then on. --listen defaults to 127.0.0.1, --port\n"
        "      to 8080 (0: any free port). --message adds a message shown to every user.\n"
        "      The statistics of checks (\"s\") are kept in --stats-db (default:\n"
        "      statistics.db beside the catalogue) and shown on GET /stats and /stats.json:\n"
        "      counts per day, kept --statistics-count-days (default 400, at least 90), and\n"
        "      a bounded sample of each day's records, kept 90 days.\n"
        "      Each client address may hand in --statistics-burst records at once and\n"
        "      --statistics-rate a minute after that (defaults " +
        std::to_string(server_limits::statistics_records_per_address_burst) + " and " +
        std::to_string(server_limits::statistics_records_per_address_per_minute) +
        ");\n"
        "      more are dropped and counted, the checks answered all the same. The address\n"
        "      is the peer's, or the last X-Forwarded-For entry when the peer is a\n"
        "      --trusted-proxy (the balancer's address; give one option per address).\n"
        "      --db postgresql://USER@HOST:PORT/DB keeps the catalogue and the statistics in\n"
        "      that PostgreSQL database (migrated first with db migrate); a catalogue\n"
        "      imported by any node or tool is then served by every node within 2 seconds.\n"
        "      SIGHUP reloads the catalogue; SIGINT or SIGTERM stop after the requests in\n"
        "      progress. One JSON log line per request on standard error.\n"
        "\n"
        "  update-server keygen [--out FOLDER] [--prefix NAME] [--strong-only]\n"
        "      Creates a 512-bit RSA update key: NAME-private.pem (keep it secret),\n"
        "      NAME-public.pem and NAME-public.blob (the 84 bytes the client embeds),\n"
        "      and a strong key (ECDSA P-256): NAME-strong-private.pem (keep it secret)\n"
        "      and NAME-strong-public.pem (the client embeds it too). --strong-only\n"
        "      creates the strong key alone, for a deployment that has its RSA key.\n"
        "      NAME defaults to update-key. Never overwrites existing files.\n"
        "\n"
        "  update-server catalogue import --db FILE|URI [--from CATALOGUE.json]\n"
        "  update-server catalogue export --db FILE|URI [--to CATALOGUE.json]\n"
        "      Replaces the whole catalogue with a JSON document, or writes it as one\n"
        "      (standard input/output without a file). Document:\n"
        "      {\"components\":[{\"fileName\":..., \"name\":..., \"version\":..., \"versionDate\":...,\n"
        "        \"author\":..., \"details\":..., \"link\":..., \"ignoreReason\":...}]}\n"
        "      File names match without regard to ASCII letter case.\n"
        "\n"
        "  update-server statistics export --db STATISTICS.db|URI [--to FILE]\n"
        "      Writes each day's sample of statistics records, one JSON object per line,\n"
        "      oldest day first: a line {\"day\":\"2025-01-31\",\"records\":N,\"sampled\":M}\n"
        "      (the day's true count and its sample's size), then the day's M records\n"
        "      {\"day\":\"2025-01-31\",\"s\":{...}} (standard output without a file).\n"
        "\n"
        "  update-server db migrate --db FILE|URI [--stats-db FILE]\n"
        "      Brings the database schema to this program's version (SQLite: the catalogue\n"
        "      file and the statistics file, which serving migrates too; PostgreSQL: before\n"
        "      serving, which refuses an older schema) and prints the version.\n"
        "\n"
        "  --test-fault NAME: FOR THE CLIENT'S TESTS ONLY, never in deployment. Every valid\n"
        "  request gets a broken answer:\n";
    for (const test_fault_info& info : test_fault_list())
        text += "      " + std::string(info.name) + std::string(std::max<size_t>(22 - std::strlen(info.name), 1), ' ') +
                info.description + "\n";
    return text;
}

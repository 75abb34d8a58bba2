// update-server: the update server of the Tendwell component, its key tool and its
// catalogue commands. See usage_text() in command_line.cpp.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "server/catalogue/catalogue_json.h"
#include "server/command_line.h"
#include "server/exchange/key_files.h"
#include "server/file_io.h"
#include "server/serve_command.h"
#include "server/statistics/utc_day.h"
#include "server/store/schema_migrations.h"
#include "server/store/store_location.h"

namespace {

// With strong_key_only set, only the strong key pair is written and reported; otherwise both pairs
// are. Failures arrive as exceptions, which main turns into exit code 1.
int run_keygen(const command_line& options) {
    key_file_names names = write_new_key_files(options.key_folder, options.key_prefix,
                                               options.strong_key_only ? new_keys::strong_only : new_keys::both);
    if (!options.strong_key_only)
        std::cout << "Wrote " << names.private_pem << " (private: keep it secret), " << names.public_pem << " and "
                  << names.public_blob << "\n";
    std::cout << "Wrote " << names.strong_private_pem << " (private: keep it secret) and " << names.strong_public_pem
              << "\n";
    return 0;
}

int run_catalogue_import(const command_line& options) {
    // "-" reads all of standard input up to end of file; any other value names a file to read.
    std::string text = options.json_path == "-"
                           ? std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>())
                           : read_file(options.json_path);
    std::vector<catalogue_entry> entries = catalogue_from_json(text);
    // The store is opened only after the JSON has parsed, so malformed input throws before the
    // store is touched.
    store_location location = locate_stores(options.db_path);
    open_catalogue_store(location)->replace_all(entries);
    std::cerr << "Imported " << entries.size() << " components into " << location.catalogue_description() << "\n";
    return 0;
}

int run_catalogue_export(const command_line& options) {
    std::string text = catalogue_to_json(open_catalogue_store(locate_stores(options.db_path))->read_all());
    // "-" sends the JSON to standard output; any other value names the file that replace_file
    // writes.
    if (options.json_path == "-")
        std::cout << text;
    else
        replace_file(options.json_path, text);
    return 0;
}

// Per kept day, oldest first: a line with the day's true count and its sample's size,
// then the sample's records.
void write_statistics(const statistics_store& store, std::ostream& out) {
    for (const statistics_day_extent& d : store.days()) {
        const std::string day = utc_day_text(d.day);
        out << "{\"day\":\"" << day << "\",\"records\":" << d.records << ",\"sampled\":" << d.sampled << "}\n";
        statistics_selection selection;
        selection.day = d.day;
        // Reads the day in pages of selection.limit records, each page starting after the last
        // sequence seen. With a limit of 100 and 250 records, the pages hold 100, 100 and 50, and
        // the short page ends the loop.
        for (;;) {
            std::vector<statistics_record> records = store.read(selection);
            for (const statistics_record& r : records) out << "{\"day\":\"" << day << "\",\"s\":" << r.data << "}\n";
            // When a day's count is an exact multiple of the limit, one more read returns nothing.
            // The loop breaks before records.back() is reached, so the empty page is never
            // indexed.
            if (records.size() < selection.limit) break;
            selection.after_sequence = records.back().sequence;
        }
    }
}

int run_statistics_export(const command_line& options) {
    store_location location = locate_statistics(options.db_path);
    // A file-based store must already exist. Only a PostgreSQL location skips this check.
    if (!location.is_postgres() && !file_exists(options.db_path))
        throw std::runtime_error("statistics: no such file " + options.db_path);
    std::unique_ptr<statistics_store> store = open_statistics_store(location);
    if (options.json_path == "-") {
        write_statistics(*store, std::cout);
        // The export to standard output still succeeds when the flush succeeds, and the process
        // exits with 1 when it fails.
        return std::cout.flush() ? 0 : 1;
    }
    std::ofstream out(options.json_path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + options.json_path);
    write_statistics(*store, out);
    // Closing flushes the buffered output, so a write that fails only at close is still caught by
    // the second check.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + options.json_path);
    return 0;
}

int run_db_migrate(const command_line& options) {
    // The exit code is 1 whenever migration leaves the stores below the schema version this
    // program expects, even though the version reached is printed.
    int version = migrate_stores(locate_stores(options.db_path, options.statistics_db_path));
    std::cout << "schema version " << version << "\n";
    return version == latest_schema_version() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    command_line options;
    try {
        // argv[0] is skipped. A parse error exits with 2, which keeps usage mistakes apart from
        // failures while running (exit code 1).
        options = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "update-server: " << e.what() << "\n";
        return 2;
    }
    try {
        switch (options.what) {
        case command_line::action::help: std::cout << usage_text(); return 0;
        case command_line::action::serve: return run_serve_command(options);
        case command_line::action::keygen: return run_keygen(options);
        case command_line::action::catalogue_import: return run_catalogue_import(options);
        case command_line::action::catalogue_export: return run_catalogue_export(options);
        case command_line::action::statistics_export: return run_statistics_export(options);
        case command_line::action::db_migrate: return run_db_migrate(options);
        }
    } catch (const std::exception& e) {
        std::cerr << "update-server: " << e.what() << "\n";
    }
    return 1;
}

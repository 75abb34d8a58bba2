// The versioned schema: `db migrate` on a fresh database and again, files written
// before the schema had versions, records kept before there were counts, and a
// PostgreSQL database left behind the program.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <pqxx/pqxx>

#include <cstdio>

#include "server/catalogue/catalogue_json.h"
#include "server/file_io.h"
#include "server/statistics/statistics_filter.h"
#include "server/store/schema_migrations.h"
#include "support/postgres_cluster.h"
#include "support/recorded_statistics.h"
#include "support/sample_catalogue.h"
#include "support/store_backends.h"
#include "support/test_keys.h"

namespace {

// A successful migrate prints exactly this single line, whether it applied steps or found nothing
// to do.
const std::string latest = "schema version " + std::to_string(latest_schema_version()) + "\n";

struct run_result {
    int status;
    std::string output;
};

// The output file is removed first so that a file left by an earlier run in the same folder is
// never read as this run's output. If the program writes nothing, the output is "".
run_result run_program(const temporary_folder& folder, const std::vector<std::string>& arguments) {
    std::string output = folder.file("output.txt");
    std::remove(output.c_str());
    int status = run_update_server(arguments, output);
    return {status, file_exists(output) ? read_file(output) : ""};
}

// sqlite3_exec runs every statement of the script in turn. The error text it allocates is released
// with sqlite3_free, which also accepts the null left on success.
void run_sql_file(const std::string& database, const std::string& sql_file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(database.c_str(), &db));
    char* error = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, read_file(sql_file).c_str(), nullptr, nullptr, &error)) << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

// Parameterised over the store backends, so each test here runs once per backend, and GetParam
// picks the one in use.
class SchemaMigration : public store_backend_test {};

TEST_P(SchemaMigration, FreshDatabaseThenAgainChangesNothing) {
    temporary_folder folder;
    // On SQLite the database is a catalogue.db file in the folder; on PostgreSQL it is a newly
    // created, unmigrated database.
    std::string db = GetParam() == store_backend::postgres ? postgres_cluster::shared()->new_database()
                                                           : folder.file("catalogue.db");
    run_result first = run_program(folder, {"db", "migrate", "--db", db});
    EXPECT_EQ(0, first.status) << first.output;
    EXPECT_EQ(latest, first.output);

    // A catalogue and one statistics record for day 20000 are stored between the two runs, so the
    // second migrate must leave existing rows as they are.
    store_location location = locate_stores(db);
    open_catalogue_store(location)->replace_all(sample_catalogue());
    open_statistics_store(location)->append({{0, 20000, "{}"}}, 20000);

    run_result second = run_program(folder, {"db", "migrate", "--db", db});
    EXPECT_EQ(0, second.status) << second.output;
    EXPECT_EQ(latest, second.output);
    EXPECT_EQ(sample_catalogue().size(), open_catalogue_store(location)->read_all().size());
    EXPECT_EQ(1u, open_statistics_store(location)->extent().records);
}

// A database at schema version 3 (raw records only), as the server kept statistics
// before it counted them.
void make_version_3(const std::string& db, bool postgres, const std::vector<std::string>& inserts) {
    // The version 3 schema is rebuilt by replaying the migration steps up to 3, recording each in
    // schema_version, and then adding the given inserts. On SQLite only statistics steps are
    // applied, because the caller targets the separate statistics file.
    std::vector<std::string> sql = {schema_version_table_sql};
    for (const migration_step& step : migration_steps()) {
        if (step.version > 3 || (!postgres && step.part != schema_part::statistics)) continue;
        for (const char* statement : step_sql(step, postgres ? sql_dialect::postgres : sql_dialect::sqlite))
            sql.push_back(statement);
        sql.push_back("INSERT INTO schema_version VALUES (" + std::to_string(step.version) + ", 'then')");
    }
    sql.insert(sql.end(), inserts.begin(), inserts.end());
    // All statements run in one transaction that is committed only at the end, so an exception
    // from any statement leaves the database untouched.
    if (postgres) {
        pqxx::connection connection(db);
        pqxx::work t(connection);
        for (const std::string& statement : sql) t.exec(statement);
        t.commit();
        return;
    }
    sqlite3* handle = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db.c_str(), &handle));
    // On SQLite each statement runs alone, and a failure is reported with its text while the rest
    // still run.
    for (const std::string& statement : sql)
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(handle, statement.c_str(), nullptr, nullptr, nullptr)) << statement;
    sqlite3_close(handle);
}

// Builds an SQL string literal by doubling every single quote, so it's becomes 'it''s'.
std::string sql_text(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

TEST_P(SchemaMigration, KeptRecordsBecomeCountsAndABoundedSample) {
    const bool postgres = GetParam() == store_backend::postgres;
    temporary_folder folder;
    std::string db = postgres ? postgres_cluster::shared()->new_database() : folder.file("catalogue.db");
    // Day 20000: the recorded objects; day 20001: more records than a day's sample keeps.
    const size_t many = server_limits::statistics_sample_records_per_day + 50;
    std::vector<std::string> inserts;
    statistics_tally exact;
    for (const JSONValuePtr& s : recorded_statistics()) {
        std::string record = *keep_statistics(*s).record;
        inserts.push_back("INSERT INTO statistics (day, data) VALUES (20000, " + sql_text(record) + ")");
        exact.add_record(record);
    }
    // One raw record is inserted per recorded statistics object, all on day 20000.
    const size_t first_day = inserts.size();
    const std::string two_monitors = R"({"hw":{"mon":2}})";
    // Inserts `many` identical rows in one statement, using generate_series on PostgreSQL and a
    // recursive CTE counting 1 to many on SQLite.
    inserts.push_back(postgres ? "INSERT INTO statistics (day, data) SELECT 20001, " + sql_text(two_monitors) +
                                     " FROM generate_series(1, " + std::to_string(many) + ")"
                               : "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                     std::to_string(many) + ") INSERT INTO statistics (day, data) SELECT 20001, " +
                                     sql_text(two_monitors) + " FROM n");
    // The expected tally gets the same records the SQL inserts, so exact covers both days.
    for (size_t i = 0; i < many; ++i) exact.add_record(two_monitors);
    make_version_3(postgres ? db : folder.file("statistics.db"), postgres, inserts);

    run_result migrated = run_program(folder, {"db", "migrate", "--db", db});
    EXPECT_EQ(0, migrated.status) << migrated.output;
    EXPECT_EQ(latest, migrated.output);

    std::unique_ptr<statistics_store> store = open_statistics_store(locate_stores(db));
    std::vector<statistics_day_extent> days = store->days();
    // Day 20000 has fewer records than the cap, so all of them are sampled; day 20001 keeps only
    // the per-day cap as its sample.
    ASSERT_EQ(2u, days.size());
    EXPECT_EQ(first_day, days[0].records);
    EXPECT_EQ(first_day, days[0].sampled);
    EXPECT_EQ(many, days[1].records);
    EXPECT_EQ(server_limits::statistics_sample_records_per_day, days[1].sampled);
    statistics_selection all;
    // The limit is twice the largest day, so the read is bounded only by what is sampled, namely
    // first_day records plus the cap.
    all.limit = many * 2;
    EXPECT_EQ(first_day + server_limits::statistics_sample_records_per_day, store->read(all).size());
    std::vector<statistics_day> counted_days;
    statistics_tally counted = store->counts(0, counted_days);
    ASSERT_EQ(2u, counted_days.size());
    EXPECT_EQ(many, counted_days[1].records);
    auto text = [](const statistics_tally& t) {
        std::string out = std::to_string(t.records());
        for (const statistics_distribution& d : t.distributions(12)) {
            out += "\n" + d.key + " " + std::to_string(d.reported);
            for (const statistics_bucket& b : d.buckets) out += " " + b.label + "=" + std::to_string(b.count);
        }
        return out;
    };
    // The counts match every inserted record, including the 50 left out of day 20001's sample, so
    // counts were built from all raw records.
    EXPECT_EQ(text(exact), text(counted));
    // Again: nothing more is counted.
    EXPECT_EQ(0, run_program(folder, {"db", "migrate", "--db", db}).status);
    EXPECT_EQ(text(exact), text(open_statistics_store(locate_stores(db))->counts(0, counted_days)));
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaMigration, testing::ValuesIn(all_store_backends()), store_backend_name);

// The fixture files hold rows in a schema with no version table. The loop checks both routes: an
// explicit migrate, and opening the stores directly.
TEST(SchemaMigrationSqlite, FilesWrittenBeforeVersionsKeepTheirRows) {
    // Migrated by the command, or by opening them as serving does.
    for (bool by_command : {true, false}) {
        temporary_folder folder;
        run_sql_file(folder.file("catalogue.db"), FIXTURE_DIR "/unversioned_catalogue.sql");
        run_sql_file(folder.file("statistics.db"), FIXTURE_DIR "/unversioned_statistics.sql");
        if (by_command) {
            run_result migrated = run_program(folder, {"db", "migrate", "--db", folder.file("catalogue.db")});
            EXPECT_EQ(0, migrated.status) << migrated.output;
            EXPECT_EQ(latest, migrated.output);
        }
        store_location location = locate_stores(folder.file("catalogue.db"));

        std::vector<catalogue_entry> catalogue = open_catalogue_store(location)->read_all();
        ASSERT_EQ(2u, catalogue.size()) << by_command;
        EXPECT_EQ("Send to Device", catalogue[0].name);
        EXPECT_EQ(std::optional<std::string>("<p>Copies faster.</p>"), catalogue[0].release_notes);
        EXPECT_EQ(std::optional<std::string>("Updated with the player"), catalogue[1].ignore_reason);
        EXPECT_FALSE(catalogue[1].version);

        std::unique_ptr<statistics_store> statistics = open_statistics_store(location);
        std::vector<statistics_record> records = statistics->read({});
        ASSERT_EQ(2u, records.size()) << by_command;
        EXPECT_EQ(2, records[0].sequence);
        EXPECT_EQ("{\"cust\":{},\"hw\":{\"mon\":2}}", records[0].data);
        EXPECT_EQ(20001, records[1].day);
        statistics_extent extent = statistics->extent();
        EXPECT_EQ(2u, extent.records);
        // The byte total equals the sum of the stored data sizes, so the totals were computed from
        // the existing rows.
        EXPECT_EQ(records[0].data.size() + records[1].data.size(), extent.bytes);
        // The totals' triggers and the sequence go on where they were; batches are kept.
        EXPECT_TRUE(statistics->append_once("a-1", {{0, 20001, "{}"}}, 20001));
        // A second append under the same batch id is refused, so a repeated batch never adds its
        // records twice.
        EXPECT_FALSE(statistics->append_once("a-1", {{0, 20001, "{}"}}, 20001));
        // The sequence continues after the fixture's rows instead of restarting.
        EXPECT_EQ(4, statistics->extent().last_sequence);
        EXPECT_EQ(3u, statistics->extent().records);
    }
}

// Every command that opens the database must exit with 1 and name both versions while the recorded
// schema is older. This holds for a database never migrated and for one a single step behind, and
// after db migrate the import succeeds.
TEST(SchemaMigrationPostgres, ServeAndToolsRefuseAnOlderSchema) {
    postgres_cluster* cluster = postgres_cluster::shared();
    if (!cluster) GTEST_SKIP() << postgres_cluster::missing_reason();
    const struct {
        const char* what;
        int applied;  // steps applied
    } cases[] = {{"never migrated", 0}, {"one step behind", latest_schema_version() - 1}};
    for (const auto& c : cases) {
        temporary_folder folder;
        std::string db = cluster->new_database();
        // The database is fully migrated, then rows above `applied` are deleted, so only the
        // recorded version is older.
        if (c.applied > 0) {
            migrate_stores(locate_stores(db));
            pqxx::connection connection(db);
            pqxx::work t(connection);
            t.exec("DELETE FROM schema_version WHERE version > " + std::to_string(c.applied));
            t.commit();
        }
        write_new_file(folder.file("catalogue.json"), catalogue_to_json(sample_catalogue()), 0644);
        // Serving on port 0, importing and exporting all have to check the version before doing
        // anything else.
        const std::vector<std::vector<std::string>> commands = {
            {"serve", "--db", db, "--key", dev_key_path("private.pem"), "--public-url", test_public_url, "--port", "0"},
            {"catalogue", "import", "--db", db, "--from", folder.file("catalogue.json")},
            {"statistics", "export", "--db", db},
        };
        for (const std::vector<std::string>& command : commands) {
            run_result refused = run_program(folder, command);
            EXPECT_EQ(1, refused.status) << c.what << ": " << command[0] << ": " << refused.output;
            EXPECT_NE(
                std::string::npos,
                refused.output.find("schema is at version " + std::to_string(c.applied) + ", this program needs " +
                                    std::to_string(latest_schema_version()) + ": run update-server db migrate"))
                << c.what << ": " << command[0] << ": " << refused.output;
        }
        run_result migrated = run_program(folder, {"db", "migrate", "--db", db});
        EXPECT_EQ(latest, migrated.output) << c.what;
        EXPECT_EQ(0, run_program(folder, commands[1]).status) << c.what;
    }
}

}  // namespace

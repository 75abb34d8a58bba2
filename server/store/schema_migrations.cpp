/*
 * Defines the ordered schema steps for both dialects and applies the missing ones to an SQLite
 * database. migration_steps holds one static list. step_sql picks a step's statements for one
 * dialect, and schema_version_of turns the set of applied step numbers into a version by stopping
 * at the first missing step of the requested parts. migrate_sqlite creates the schema_version
 * table and reads which steps are recorded there. When some are missing, it runs each one of its
 * parts in a transaction together with its schema_version row, then reads the table again to
 * answer the version.
 */
#include "server/store/schema_migrations.h"

#include <ctime>

#include "server/store/sqlite_db.h"

namespace {

using in = schema_statement::in;

}  // namespace

// The version column is the primary key, so recording the same step twice makes the insert fail;
// migrate_sqlite checks again under the write lock before it inserts.
const char* const schema_version_table_sql =
    "CREATE TABLE IF NOT EXISTS schema_version (version integer PRIMARY KEY NOT NULL, applied text NOT NULL)";

const std::vector<migration_step>& migration_steps() {
    // A function-local static is built once, on first call, and C++ makes that initialisation
    // thread-safe. The list must stay in ascending version order: schema_version_of walks it in
    // order, and latest_schema_version takes the last element.
    static const std::vector<migration_step> steps = {
        {1,
         schema_part::catalogue,
         "catalogue: one row per component, keyed by the file name in ASCII lower case",
         {
             {in::both,
              "CREATE TABLE IF NOT EXISTS component ("
              " file_key TEXT PRIMARY KEY NOT NULL,"
              " file_name TEXT NOT NULL,"
              " name TEXT NOT NULL,"
              " version TEXT,"
              " release_date TEXT,"
              " author TEXT,"
              " release_notes TEXT,"
              " download_link TEXT,"
              " ignore_reason TEXT)"},
         }},
        {2,
         schema_part::statistics,
         "statistics: one row per record, and their totals kept by triggers",
         {
             {in::sqlite,
              "CREATE TABLE IF NOT EXISTS statistics ("
              " sequence INTEGER PRIMARY KEY AUTOINCREMENT,"
              " day INTEGER NOT NULL,"
              " data TEXT NOT NULL)"},
             {in::postgres,
              "CREATE TABLE IF NOT EXISTS statistics ("
              " sequence bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
              " day bigint NOT NULL,"
              " data text NOT NULL)"},
             {in::both, "CREATE INDEX IF NOT EXISTS statistics_by_day ON statistics (day)"},
             {in::both,
              "CREATE TABLE IF NOT EXISTS statistics_totals ("
              " id integer PRIMARY KEY CHECK (id = 1),"
              " records bigint NOT NULL,"
              " bytes bigint NOT NULL)"},
             {in::sqlite, "INSERT OR IGNORE INTO statistics_totals VALUES (1, 0, 0)"},
             {in::postgres, "INSERT INTO statistics_totals VALUES (1, 0, 0) ON CONFLICT DO NOTHING"},
             // SQLite: a trigger per row. PostgreSQL: one per statement over the rows it
             // changed, so a batch of hundreds updates the totals once.
             {in::sqlite,
              "CREATE TRIGGER IF NOT EXISTS statistics_added AFTER INSERT ON statistics BEGIN"
              " UPDATE statistics_totals SET records = records + 1, bytes = bytes + length(CAST(new.data AS BLOB));"
              " END"},
             {in::sqlite,
              "CREATE TRIGGER IF NOT EXISTS statistics_removed AFTER DELETE ON statistics BEGIN"
              " UPDATE statistics_totals SET records = records - 1, bytes = bytes - length(CAST(old.data AS BLOB));"
              " END"},
             {in::postgres,
              "CREATE OR REPLACE FUNCTION statistics_count() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
              " IF TG_OP = 'INSERT' THEN"
              "  UPDATE statistics_totals SET records = records + (SELECT count(*) FROM changed),"
              "   bytes = bytes + (SELECT coalesce(sum(octet_length(data)), 0) FROM changed);"
              " ELSE"
              "  UPDATE statistics_totals SET records = records - (SELECT count(*) FROM changed),"
              "   bytes = bytes - (SELECT coalesce(sum(octet_length(data)), 0) FROM changed);"
              " END IF;"
              " RETURN NULL;"
              " END $$"},
             {in::postgres,
              "CREATE OR REPLACE TRIGGER statistics_added AFTER INSERT ON statistics"
              " REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION statistics_count()"},
             {in::postgres,
              "CREATE OR REPLACE TRIGGER statistics_removed AFTER DELETE ON statistics"
              " REFERENCING OLD TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION statistics_count()"},
         }},
        {3,
         schema_part::statistics,
         "statistics: the ids of the batches written, so that a retried batch is never added twice",
         {
             {in::both,
              "CREATE TABLE IF NOT EXISTS statistics_batch ("
              " id text PRIMARY KEY NOT NULL,"
              " day bigint NOT NULL)"},
             {in::both, "CREATE INDEX IF NOT EXISTS statistics_batch_by_day ON statistics_batch (day)"},
         }},
        {4,
         schema_part::statistics,
         "statistics: counts per day as the store of record, label slots by frequency, and the records as a"
         " bounded uniform sample of each day (the records kept before are counted by the program after this step)",
         {
             {in::both,
              "CREATE TABLE IF NOT EXISTS statistics_day ("
              " day bigint PRIMARY KEY NOT NULL,"
              " records bigint NOT NULL,"
              " sampled bigint NOT NULL,"
              " sample_bytes bigint NOT NULL,"
              " sample_limit bigint NOT NULL)"},
             {in::both,
              "CREATE TABLE IF NOT EXISTS statistics_count ("
              " day bigint NOT NULL,"
              " distribution text NOT NULL,"
              " label text NOT NULL,"
              " n bigint NOT NULL,"
              " PRIMARY KEY (day, distribution, label))"},
             {in::both,
              "CREATE TABLE IF NOT EXISTS statistics_label ("
              " day bigint NOT NULL,"
              " distribution text NOT NULL,"
              " label text NOT NULL,"
              " n bigint NOT NULL,"
              " error bigint NOT NULL,"
              " PRIMARY KEY (day, distribution, label))"},
             {in::both,
              "CREATE TABLE IF NOT EXISTS statistics_reported ("
              " day bigint NOT NULL,"
              " distribution text NOT NULL,"
              " n bigint NOT NULL,"
              " PRIMARY KEY (day, distribution))"},
             // Each kept record gets its random key; the day's smallest keys stay. (A step
             // applied again, its version row lost, must neither fail nor count twice.)
             {in::sqlite, "ALTER TABLE statistics ADD COLUMN sample_key bigint NOT NULL DEFAULT 0"},
             {in::postgres, "ALTER TABLE statistics ADD COLUMN IF NOT EXISTS sample_key bigint NOT NULL DEFAULT 0"},
             {in::sqlite,
              "UPDATE statistics SET sample_key = abs(random() % 9223372036854775807) WHERE sample_key = 0"},
             {in::postgres,
              "UPDATE statistics SET sample_key = floor(random() * 9223372036854775000)::bigint WHERE sample_key = 0"},
             {in::both, "CREATE INDEX IF NOT EXISTS statistics_sample ON statistics (day, sample_key)"},
             {in::both, "DROP INDEX IF EXISTS statistics_by_day"},
             // The records to count into the new tables (the program does, after the step).
             {in::both, "CREATE TABLE IF NOT EXISTS statistics_uncounted (sequence bigint PRIMARY KEY NOT NULL)"},
             {in::both,
              "INSERT INTO statistics_uncounted (sequence) SELECT sequence FROM statistics"
              " WHERE NOT EXISTS (SELECT 1 FROM statistics_day)"},
             // The global totals held the old global bounds; the days' rows replace them.
             {in::sqlite, "DROP TRIGGER IF EXISTS statistics_added"},
             {in::sqlite, "DROP TRIGGER IF EXISTS statistics_removed"},
             {in::postgres, "DROP TRIGGER IF EXISTS statistics_added ON statistics"},
             {in::postgres, "DROP TRIGGER IF EXISTS statistics_removed ON statistics"},
             {in::postgres, "DROP FUNCTION IF EXISTS statistics_count()"},
             {in::both, "DROP TABLE IF EXISTS statistics_totals"},
         }},
    };
    // Callers get a reference to the one static list; nothing copies it.
    return steps;
}

// back() needs a non-empty list, which the static list above always is.
int latest_schema_version() { return migration_steps().back().version; }

// Keeps the statements' order, which matters within a step: in step 4, for example, the sample_key
// column is added before the index on it is created.
std::vector<const char*> step_sql(const migration_step& step, sql_dialect dialect) {
    std::vector<const char*> sql;
    for (const schema_statement& s : step.statements) {
        // A statement marked both is taken for either dialect; one marked for a single dialect is
        // taken only when it matches.
        if (s.dialects == in::both || (s.dialects == in::sqlite && dialect == sql_dialect::sqlite) ||
            (s.dialects == in::postgres && dialect == sql_dialect::postgres))
            sql.push_back(s.sql);
    }
    return sql;
}

// Example: applied {1, 2} and parts {statistics}. Step 1 is catalogue, so it is not checked and
// gives 1; step 2 is applied and gives 2; step 3 is missing, so the walk stops at 2. With applied
// {1} and parts {catalogue}, steps 2 to 4 are not checked and the answer is 4, the latest.
int schema_version_of(const std::set<int>& applied, const std::set<schema_part>& parts) {
    int version = 0;
    for (const migration_step& step : migration_steps()) {
        // A step of another part never stops the walk, so a file holding one part can still reach
        // the latest version.
        if (parts.count(step.part) && !applied.count(step.version)) break;
        version = step.version;
    }
    return version;
}

namespace {

// Reads every recorded version, with no transaction of its own; called before the lock and again
// under it.
std::set<int> sqlite_applied(sqlite_connection& db) {
    std::set<int> applied;
    sqlite_statement s = db.prepare("SELECT version FROM schema_version");
    while (s.step()) applied.insert(static_cast<int>(s.column_int64(0)));
    return applied;
}

// Formats the current UTC time as year-month-day, T, hours:minutes:seconds, Z: 20 characters,
// which fit the 32-byte buffer.
std::string now_text() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills the caller's struct instead of a shared static one.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

// The CREATE TABLE IF NOT EXISTS runs on every open, so a file created before versioning gains the
// table here.
int migrate_sqlite(sqlite_connection& db, const std::set<schema_part>& parts) {
    db.exec(schema_version_table_sql);
    // Usually all is there: then no write lock is taken, and readers never wait here.
    int version = schema_version_of(sqlite_applied(db), parts);
    // The early return happens when every step of the given parts is recorded; then no transaction
    // is begun.
    if (version == latest_schema_version()) return version;
    for (const migration_step& step : migration_steps()) {
        // Steps of the other part are skipped and never recorded, so a catalogue file never holds
        // statistics tables, nor the reverse.
        if (!parts.count(step.part)) continue;
        // Another process may be migrating the same file: look again under the lock.
        sqlite_transaction transaction(db);
        // Continuing here destroys the transaction, which rolls back the empty write transaction
        // and releases the lock.
        if (sqlite_applied(db).count(step.version)) continue;
        // A failing statement throws out of this loop. The transaction's destructor then undoes
        // this step's statements, while steps committed earlier stay applied.
        for (const char* sql : step_sql(step, sql_dialect::sqlite)) db.exec(sql);
        // The version row is inserted in the same transaction as the step's statements, so either
        // both are kept or neither is.
        sqlite_statement record = db.prepare("INSERT INTO schema_version (version, applied) VALUES (?, ?)");
        record.bind_int64(1, step.version);
        record.bind_text(2, now_text());
        record.run();
        transaction.commit();
    }
    // Reread rather than assumed, since another process may have applied steps in the meantime.
    return schema_version_of(sqlite_applied(db), parts);
}

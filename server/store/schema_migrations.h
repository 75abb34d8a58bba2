// The database schema of both stores, as one ordered list of numbered steps. A
// database keeps the numbers of the steps applied to it in table `schema_version`;
// migrating applies the missing ones in order, each in a transaction of its own
// together with its row there, so a failed step leaves the steps before it applied.
//
// Each statement of a step names the dialects it is for: written once where SQLite
// and PostgreSQL agree, once per dialect where they do not. Every statement tolerates
// tables that already exist (IF NOT EXISTS), because SQLite files written before the
// schema was versioned hold the first steps' tables without their rows in
// `schema_version`.
//
// PostgreSQL holds both parts in one database; SQLite keeps the catalogue and the
// statistics in files of their own, and a file applies the steps of its part only.
#pragma once

#include <set>
#include <string>
#include <vector>

class sqlite_connection;

enum class sql_dialect { sqlite, postgres };
enum class schema_part { catalogue, statistics };

struct schema_statement {
    enum class in { both, sqlite, postgres };
    in dialects;
    const char* sql;
};

struct migration_step {
    int version;
    schema_part part;
    const char* what;
    std::vector<schema_statement> statements;
};

// Every step, in the order of their versions (1, 2, ...).
const std::vector<migration_step>& migration_steps();
// The version this program's schema is at: the last step's.
int latest_schema_version();
// The statements of `step` for `dialect`, in order.
std::vector<const char*> step_sql(const migration_step& step, sql_dialect dialect);
// The version a database holding `parts` is at, given the steps applied to it: the
// highest version up to which every step of those parts is applied (0: none).
int schema_version_of(const std::set<int>& applied, const std::set<schema_part>& parts);

// SQL both dialects accept for the table of applied steps, and for one of its rows
// (parameters: the version, the time as text).
extern const char* const schema_version_table_sql;

// Applies the steps of `parts` missing in the SQLite database; answers its version.
// Throws std::runtime_error when a step fails (that step and the later ones are not
// applied).
int migrate_sqlite(sqlite_connection& db, const std::set<schema_part>& parts);

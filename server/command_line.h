// The command line of update-server (usage_text() shows it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/exchange/test_faults.h"
#include "server/server_limits.h"

struct command_line {
    enum class action { help, serve, keygen, catalogue_import, catalogue_export, statistics_export, db_migrate };
    action what = action::help;

    // serve
    std::string listen_address = "127.0.0.1";
    int port = 8080;
    // serve, catalogue, db migrate: the catalogue's SQLite file or a postgresql:// URI;
    // statistics export: the statistics' file or URI
    std::string db_path;
    std::string statistics_db_path;  // serve, db migrate; empty: statistics.db beside the catalogue
    std::string key_path;
    std::string strong_key_path;  // serve: empty for none (answers carry the RSA signature only)
    std::string public_url;
    std::optional<std::string> message;
    test_fault fault = test_fault::none;
    // Statistics records per client address (server_limits.h), and the proxies whose
    // X-Forwarded-For names the client.
    uint64_t statistics_per_minute = server_limits::statistics_records_per_address_per_minute;
    uint64_t statistics_burst = server_limits::statistics_records_per_address_burst;
    std::vector<std::string> trusted_proxies;
    int64_t statistics_count_days =
        server_limits::statistics_count_days;  // serve: days the statistics' counts are kept

    // keygen: where the key files go and how their names begin
    std::string key_folder = ".";
    std::string key_prefix = "update-key";
    bool strong_key_only = false;  // keygen --strong-only: the strong key pair alone

    // catalogue import/export, statistics export: the JSON file ("-" or none: standard
    // input/output)
    std::string json_path = "-";
};

// Throws std::invalid_argument with a one-line reason for a command line that does not fit.
command_line parse_command_line(const std::vector<std::string>& arguments);

std::string usage_text();

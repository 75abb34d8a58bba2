// The serve command: loads the key and the catalogue, serves until SIGINT or SIGTERM,
// and reloads the catalogue on SIGHUP and, with PostgreSQL, whenever it changes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "server/command_line.h"

class store_readiness;

// Answers the process exit code.
int run_serve_command(const command_line& options);

// The node's readiness for the health endpoint: empty when it can serve, else the
// reason (the store not answering). Any thread; cheap to call often (store_readiness.h).
std::function<std::optional<std::string>()> serving_readiness(store_readiness& store);

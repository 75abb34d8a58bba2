// Whether this node's store answers: for the health endpoint, which a load balancer
// asks often. PostgreSQL: `SELECT 1` on a connection of the probe's own, bounded by
// server_limits::readiness_probe_timeout_ms, its answer kept readiness_cache_ms. An
// SQLite store is a local file the node opened at start: always ready.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/store/store_location.h"

class postgres_link;

class store_readiness {
public:
    explicit store_readiness(const store_location& location);
    ~store_readiness();
    store_readiness(const store_readiness&) = delete;
    store_readiness& operator=(const store_readiness&) = delete;

    // Any thread. Empty when ready, else the reason. While one caller probes, others
    // get the last answer instead of waiting.
    std::optional<std::string> check();

private:
    std::optional<std::string> probe();

    std::unique_ptr<postgres_link> m_link;  // null: SQLite
    std::mutex m_probing;                   // held while probing; guards m_link
    std::mutex m_mutex;                     // guards the answer
    std::optional<std::string> m_answer = std::string("not probed yet");
    std::chrono::steady_clock::time_point m_answered{};
};

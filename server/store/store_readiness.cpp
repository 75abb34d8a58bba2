#include "server/store/store_readiness.h"

#include <pqxx/pqxx>

#include "server/server_limits.h"
#include "server/store/postgres_link.h"

store_readiness::store_readiness(const store_location& location) {
    if (location.is_postgres())
        m_link = std::make_unique<postgres_link>(location.postgres_uri, "store",
                                                 // libpq's least, and the probe's bound once connected
                                                 2);
}

store_readiness::~store_readiness() = default;

std::optional<std::string> store_readiness::probe() {
    try {
        m_link->run([](pqxx::connection& c) {
            pqxx::nontransaction t(c);
            t.exec("SET statement_timeout = " + std::to_string(server_limits::readiness_probe_timeout_ms));
            t.exec("SELECT 1");
        });
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

std::optional<std::string> store_readiness::check() {
    if (!m_link) return std::nullopt;
    auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (now - m_answered < std::chrono::milliseconds(server_limits::readiness_cache_ms)) return m_answer;
    }
    std::unique_lock<std::mutex> probing(m_probing, std::try_to_lock);
    if (!probing.owns_lock()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answer;
    }
    std::optional<std::string> answer = probe();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = answer;
    m_answered = std::chrono::steady_clock::now();
    return m_answer;
}

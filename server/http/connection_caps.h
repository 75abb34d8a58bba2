// Counts open connections in total and per peer address and admits a new one only
// below both caps (server_limits.h), so that no peer, and no crowd, can hold every
// socket the server may open.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/http/server_metrics.h"

class connection_caps {
public:
    connection_caps(size_t total, size_t per_address) : m_total_cap(total), m_per_address_cap(per_address) {}
    connection_caps(const connection_caps&) = delete;
    connection_caps& operator=(const connection_caps&) = delete;

    // One admitted connection; releases its place when destroyed. The caps object
    // must outlive it.
    class slot {
    public:
        slot(slot&& other) noexcept : m_caps(other.m_caps), m_address(std::move(other.m_address)) {
            other.m_caps = nullptr;
        }
        slot& operator=(slot&&) = delete;
        ~slot();

    private:
        friend class connection_caps;
        slot(connection_caps* caps, std::string address) : m_caps(caps), m_address(std::move(address)) {}
        connection_caps* m_caps;
        std::string m_address;
    };

    struct admission {
        std::optional<slot> admitted;
        connection_cap refused_by = connection_cap::total;  // when not admitted
    };

    // Any thread.
    admission admit(const std::string& address);
    size_t open() const;

private:
    void release(const std::string& address);

    const size_t m_total_cap;
    const size_t m_per_address_cap;
    mutable std::mutex m_mutex;
    size_t m_open = 0;
    std::unordered_map<std::string, size_t> m_per_address;  // only addresses with open connections
};

/*
 * Admits a connection only while both the total and that peer's count are below their caps, under
 * one mutex. Each admitted slot's destructor calls release, which undoes both counts and drops the
 * address once its count reaches zero.
 */
#include "server/http/connection_caps.h"

connection_caps::slot::~slot() {
    if (m_caps) m_caps->release(m_address);
}

connection_caps::admission connection_caps::admit(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open >= m_total_cap) return {std::nullopt, connection_cap::total};
    size_t& from_address = m_per_address[address];
    if (from_address >= m_per_address_cap) return {std::nullopt, connection_cap::per_address};
    ++from_address;
    ++m_open;
    return {slot(this, address), connection_cap::total};
}

size_t connection_caps::open() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

void connection_caps::release(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_open;
    auto it = m_per_address.find(address);
    if (--it->second == 0) m_per_address.erase(it);
}

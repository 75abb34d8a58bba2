// Reading and writing the integers of the media formats: a bounds-checked cursor over
// bytes in memory (running past the end throws exception_io_data_truncation) and
// appenders for output. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/api/exceptions.h"

// Reads forward over memory it does not own, so the bytes must outlive the cursor. Every read goes
// through take(), so a request past the end throws before any byte is read and leaves the position
// unchanged.
class byte_cursor {
public:
    byte_cursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    explicit byte_cursor(const std::vector<uint8_t>& data) : byte_cursor(data.data(), data.size()) {}

    size_t remaining() const { return m_size - m_pos; }
    size_t position() const { return m_pos; }
    const uint8_t* here() const { return m_data + m_pos; }
    const uint8_t* take(size_t bytes) {
        // Compared with remaining() rather than adding to m_pos, so a huge count cannot wrap
        // around and pass the check.
        if (bytes > remaining()) throw vellora_io::exception_io_data_truncation();
        const uint8_t* p = m_data + m_pos;
        m_pos += bytes;
        return p;
    }
    void skip(size_t bytes) { take(bytes); }
    uint8_t u8() { return *take(1); }
    // Builds from the last byte down: bytes 01 02 give 0x02, then 0x0201. Zero bytes give 0; only
    // counts up to 4 fit the uint32_t.
    uint32_t le(size_t bytes) {
        const uint8_t* p = take(bytes);
        uint32_t v = 0;
        for (size_t i = bytes; i-- > 0;) v = v << 8 | p[i];
        return v;
    }
    // First byte highest: 01 02 gives 0x0102.
    uint32_t be(size_t bytes) {
        const uint8_t* p = take(bytes);
        uint32_t v = 0;
        for (size_t i = 0; i < bytes; ++i) v = v << 8 | p[i];
        return v;
    }
    std::string text(size_t bytes) {
        const uint8_t* p = take(bytes);
        return std::string(reinterpret_cast<const char*>(p), bytes);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

inline void append_le(std::vector<uint8_t>& out, uint32_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void append_be(std::vector<uint8_t>& out, uint32_t v, size_t bytes) {
    // Writes the low `bytes` bytes of v, highest first: v = 0x0102 with 3 bytes appends 00 01 02.
    for (size_t i = bytes; i-- > 0;) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void append_text(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

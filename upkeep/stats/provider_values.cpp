#include "provider_values.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr size_t kMaxNameLength = 8;
}

std::string provider_key(const guid& id) {
    char out[33];
    std::snprintf(out, sizeof out, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(id.data1),
                  id.data2, id.data3, id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4], id.data4[5],
                  id.data4[6], id.data4[7]);
    return out;
}

bool is_valid_stat_name(const char* name) {
    if (!name) return false;
    const size_t length = strnlen(name, kMaxNameLength + 1);
    return length >= 1 && length <= kMaxNameLength;
}

bool is_well_formed_utf8(const char* text) {
    if (!text) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char lead = *p++;
        if (lead < 0x80) continue;
        int continuation;
        unsigned char low = 0x80, high = 0xBF;  // the range of the first continuation byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        for (int i = 0; i < continuation; ++i, ++p) {
            const unsigned char low_i = i == 0 ? low : 0x80, high_i = i == 0 ? high : 0xBF;
            if (*p < low_i || *p > high_i) return false;  // also stops at the terminating zero
        }
    }
    return true;
}

void provider_values_writer::set_bool(const char* name, bool value) {
    if (accepts_name(name)) put(name, JSONValue::newBoolean(value));
}

void provider_values_writer::set_int(const char* name, int64_t value) {
    if (accepts_name(name)) put(name, JSONValue::newInteger(value));
}

void provider_values_writer::set_string(const char* name, const char* utf8) {
    if (!accepts_name(name)) return;
    if (!is_well_formed_utf8(utf8)) {
        m_on_violation("not valid UTF-8");
        return;
    }
    put(name, JSONValue::newString(utf8));
}

bool provider_values_writer::accepts_name(const char* name) {
    if (is_valid_stat_name(name)) return true;
    m_on_violation("bad name length");
    return false;
}

void provider_values_writer::put(const char* name, const JSONValuePtr& value) {
    if (!m_values) m_values = JSONValue::newObject();
    m_values->objectSet(name, value);
}

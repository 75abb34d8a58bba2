/*
 * Formats a provider's member key and checks value names and texts. Each writer call checks the
 * name first, and for strings the text as well, before storing the value in an object created on
 * the first accepted value. Rejected values go to the violation handler and are not stored.
 */
#include "provider_values.h"

#include <cstdio>
#include <cstring>

#include "protocol/utf8_text.h"

namespace {
constexpr size_t kMaxNameLength = 8;
}

std::string provider_key(const guid& id) {
    char out[33];
    // 8 + 4 + 4 + 16 hexadecimal digits make 32, plus the terminator makes 33.
    std::snprintf(out, sizeof out, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(id.data1),
                  id.data2, id.data3, id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4], id.data4[5],
                  id.data4[6], id.data4[7]);
    return out;
}

bool is_valid_stat_name(const char* name) {
    if (!name) return false;
    // Reading stops at 9 bytes, so a long or unterminated name is never scanned further; a length
    // of 9 means too long.
    const size_t length = strnlen(name, kMaxNameLength + 1);
    return length >= 1 && length <= kMaxNameLength;
}

bool is_valid_stat_text(const char* text) { return text && is_well_formed_utf8(text); }

void provider_values_writer::set_bool(const char* name, bool value) {
    if (accepts_name(name)) put(name, JSONValue::newBoolean(value));
}

void provider_values_writer::set_int(const char* name, int64_t value) {
    if (accepts_name(name)) put(name, JSONValue::newInteger(value));
}

void provider_values_writer::set_string(const char* name, const char* utf8) {
    if (!accepts_name(name)) return;
    if (!is_valid_stat_text(utf8)) {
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
    // Creating the object only on the first write keeps values() null when nothing was accepted.
    if (!m_values) m_values = JSONValue::newObject();
    m_values->objectSet(name, value);
}

#include "protocol/json_writer.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

const int64_t kLargestBareInteger = 2147483647;
const int kRealDecimals = 7;
const double kRealScale = 10000000.0;
// 2^63: the first scaled value that does not fit a signed 64-bit integer.
const double kScaledLimit = 9223372036854775808.0;

void writeInteger(int64_t value, std::string& out) {
    const bool bare = value >= -kLargestBareInteger && value <= kLargestBareInteger;
    if (!bare) out += '"';
    out += std::to_string(value);
    if (!bare) out += '"';
}

// floor(|x| * 10^7 + 0.5) in 64 bits: saturated above, 0 for NaN.
int64_t scaledMagnitude(double x) {
    if (std::isnan(x)) return 0;
    // Rounded half up without adding 0.5 in floating point: from 2^52 on, y + 0.5
    // would round to even, and just below 0.5 it would round up to 1.
    const double y = std::fabs(x) * kRealScale;
    const double whole = std::floor(y);
    const double scaled = y - whole >= 0.5 ? whole + 1 : whole;
    if (scaled >= kScaledLimit) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(scaled);
}

void writeReal(double x, std::string& out) {
    const int64_t scaled = scaledMagnitude(x);
    const std::string digits = std::to_string(scaled);
    if (x < 0 && scaled > 0) out += '-';
    if (digits.size() > static_cast<size_t>(kRealDecimals)) {
        out.append(digits, 0, digits.size() - kRealDecimals);
        out += '.';
        out.append(digits, digits.size() - kRealDecimals, std::string::npos);
    } else {
        out += "0.";
        out.append(kRealDecimals - digits.size(), '0');
        out += digits;
    }
}

// How string bytes below 0x20 that have no short escape are written.
enum class ControlBytes { raw, escaped };

// The escape of each byte: 0 for a byte written as it is, 'u' for a control byte
// without a short escape (\u00XX when escaped), else the letter after the backslash.
constexpr std::array<char, 256> escapeTable() {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['/'] = '/';
    table[0x08] = 'b';
    table[0x09] = 't';
    table[0x0A] = 'n';
    table[0x0C] = 'f';
    table[0x0D] = 'r';
    return table;
}

constexpr std::array<char, 256> kEscapes = escapeTable();

void appendControlEscape(unsigned char byte, std::string& out) {
    const char hexDigits[] = "0123456789abcdef";
    const char escape[] = {'\\', 'u', '0', '0', hexDigits[byte >> 4], hexDigits[byte & 15]};
    out.append(escape, sizeof escape);
}

// The text ends at its first zero byte, as a value's string does.
void writeString(std::string_view text, ControlBytes controls, std::string& out) {
    out += '"';
    size_t plainFrom = 0;
    size_t end = text.size();
    for (size_t i = 0; i < end; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const char escape = kEscapes[byte];
        const bool asItIs = !escape || (escape == 'u' && byte != 0 && controls == ControlBytes::raw);
        if (asItIs) continue;
        out.append(text.data() + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        if (byte == 0) {
            end = plainFrom = i;  // the text ends here
        } else if (escape == 'u') {
            appendControlEscape(byte, out);
        } else {
            out += '\\';
            out += escape;
        }
    }
    out.append(text.data() + plainFrom, end - plainFrom);
    out += '"';
}

void writeValue(const JSONValue& value, ControlBytes controls, std::string& out) {
    switch (value.kind()) {
    case JSONValue::Null: out += "null"; break;
    case JSONValue::Boolean: out += value.getBoolean() ? "true" : "false"; break;
    case JSONValue::Integer: writeInteger(value.getInteger(), out); break;
    case JSONValue::Real: writeReal(value.getReal(), out); break;
    case JSONValue::String: writeString(value.getString(), controls, out); break;
    case JSONValue::Array: {
        out += '[';
        const size_t size = value.arraySize();
        for (size_t i = 0; i < size; ++i) {
            if (i) out += ',';
            writeValue(*value.arrayItem(i), controls, out);
        }
        out += ']';
        break;
    }
    case JSONValue::Object: {
        out += '{';
        bool first = true;
        for (const auto& [name, member] : value.objectMembers()) {
            if (!first) out += ',';
            first = false;
            writeString(name, controls, out);
            out += ':';
            writeValue(*member, controls, out);
        }
        out += '}';
        break;
    }
    }
}

}  // namespace

void JSONWrite(const JSONValue& value, std::string& out) { writeValue(value, ControlBytes::raw, out); }

void JSONWriteStrict(const JSONValue& value, std::string& out) { writeValue(value, ControlBytes::escaped, out); }

void JSONWriteStrictString(std::string_view text, std::string& out) { writeString(text, ControlBytes::escaped, out); }

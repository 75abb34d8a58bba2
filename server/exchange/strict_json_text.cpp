#include "server/exchange/strict_json_text.h"

#include <array>

#include "protocol/json_writer.h"

namespace {

const char hex_digits[] = "0123456789abcdef";

void append_control_escape(std::string& out, unsigned char c) {
    const char escape[] = {'\\', 'u', '0', '0', hex_digits[c >> 4], hex_digits[c & 15]};
    out.append(escape, sizeof escape);
}

// The escape of each byte as append_strict_json_string writes it: 0 for a byte
// written as it is, 'u' for \u00XX, else the letter after the backslash.
constexpr std::array<char, 256> escape_table() {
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

constexpr std::array<char, 256> escapes = escape_table();

}  // namespace

std::string strict_json_text(const JSONValue& document) {
    std::string raw;
    JSONWrite(document, raw);
    // The writer puts no whitespace between tokens, so every byte below 0x20 in its
    // output is inside a string.
    std::string text;
    text.reserve(raw.size());
    for (char ch : raw) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20)
            append_control_escape(text, c);
        else
            text += ch;
    }
    return text;
}

void append_strict_json_string(std::string& out, std::string_view text) {
    out += '"';
    size_t plain_from = 0;
    size_t end = text.size();
    for (size_t i = 0; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char escape = escapes[c];
        if (!escape) continue;
        out.append(text.data() + plain_from, i - plain_from);
        plain_from = i + 1;
        if (c == 0) {
            end = plain_from = i;  // the text ends here
        } else if (escape == 'u') {
            append_control_escape(out, c);
        } else {
            out += '\\';
            out += escape;
        }
    }
    out.append(text.data() + plain_from, end - plain_from);
    out += '"';
}

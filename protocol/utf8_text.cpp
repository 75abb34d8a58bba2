/*
 * Walks the text one code point at a time, decoding each multi-byte sequence and refusing at the
 * first invalid one. The two public checks differ only in whether ASCII control bytes are allowed.
 */
#include "protocol/utf8_text.h"

#include <cstdint>

namespace {

bool check_utf8(std::string_view text, bool allow_controls) {
    size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](size_t at) { return static_cast<uint8_t>(text[at]); };
        uint8_t lead = byte(i);
        if (lead < 0x80) {
            if (!allow_controls && (lead < 0x20 || lead == 0x7F)) return false;
            ++i;
            continue;
        }
        size_t length;
        uint32_t code;
        uint32_t smallest;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1Fu, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0Fu, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07u, smallest = 0x10000;
        } else {
            // Stray continuation bytes 0x80 to 0xBF, and bytes from 0xF8 up, land here.
            return false;
        }
        if (text.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            code = code << 6 | (byte(i + k) & 0x3Fu);
        }
        // "C0 AF" decodes to 0x2F, below the 0x80 minimum, so it is an overlong form; "ED A0 80"
        // decodes to 0xD800, a surrogate.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

bool is_well_formed_utf8(std::string_view text) { return check_utf8(text, true); }

bool is_clean_utf8(std::string_view text) { return check_utf8(text, false); }

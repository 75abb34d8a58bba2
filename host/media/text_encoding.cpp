/*
 * Converts tag text between byte encodings and UTF-8. UTF-16 and Latin-1 input is decoded to code
 * points and written out by append_utf8. UTF-8 bound for older encodings first goes through
 * code_points, which turns each byte of an invalid sequence into U+FFFD, so the converters only
 * see whole characters. valid_utf8 decides both which byte runs code_points accepts and whether
 * utf8_or_latin1 keeps text as it is.
 */
#include "text_encoding.h"

namespace {

// Picks 1 to 4 bytes by range without checking the value. The callers here pass at most U+10FFFF
// and never a lone surrogate.
void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool valid_utf8(const uint8_t* p, size_t size) {
    size_t i = 0;
    while (i < size) {
        uint8_t b = p[i];
        size_t extra;
        uint32_t c;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            c = b & 0x07;
        } else {
            return false;
        }
        // Fewer than `extra` bytes after the lead means the sequence is cut off.
        if (size - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            c = c << 6 | (p[i + k] & 0x3F);
        }
        // Rejects overlong three- and four-byte forms, UTF-16 surrogates and values beyond
        // U+10FFFF.
        if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
            (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

// The characters of UTF-8 text; each byte of an invalid sequence is U+FFFD.
std::vector<uint32_t> code_points(const std::string& text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        size_t length = p[i] < 0x80                    ? 1
                        : p[i] >= 0xC2 && p[i] <= 0xDF ? 2
                        : p[i] >= 0xE0 && p[i] <= 0xEF ? 3
                        : p[i] >= 0xF0 && p[i] <= 0xF4 ? 4
                                                       : 0;
        if (length == 0 || length > text.size() - i || !valid_utf8(p + i, length)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The lead mask keeps the payload bits, e.g. 0x7F >> 2 = 0x1F for two bytes. Example: C3
        // A9 gives 0x03 << 6 | 0x29 = U+00E9.
        uint32_t c = length == 1 ? p[i] : p[i] & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) c = c << 6 | (p[i + k] & 0x3F);
        out.push_back(c);
        i += length;
    }
    return out;
}

}  // namespace

std::string latin1_to_utf8(const uint8_t* data, size_t size) {
    std::string out;
    for (size_t i = 0; i < size; ++i) append_utf8(out, data[i]);
    return out;
}

std::string utf16_to_utf8(const uint8_t* data, size_t size, bool big_endian) {
    size_t i = 0;
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        big_endian = data[0] == 0xFE;
        i = 2;
    }
    auto unit = [&](size_t at) -> uint32_t {
        return big_endian ? (data[at] << 8 | data[at + 1]) : (data[at + 1] << 8 | data[at]);
    };
    std::string out;
    // An odd last byte is dropped.
    for (; i + 1 < size; i += 2) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < size) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                append_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        append_utf8(out, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
    }
    return out;
}

std::string utf8_or_latin1(const uint8_t* data, size_t size) {
    if (valid_utf8(data, size)) return std::string(reinterpret_cast<const char*>(data), size);
    return latin1_to_utf8(data, size);
}

bool utf8_to_latin1(const std::string& text, std::string& out) {
    // On false, out holds the characters converted before the one that failed.
    out.clear();
    for (uint32_t c : code_points(text)) {
        if (c > 0xFF) return false;
        out += static_cast<char>(c);
    }
    return true;
}

std::vector<uint8_t> utf8_to_utf16le_with_bom(const std::string& text) {
    std::vector<uint8_t> out{0xFF, 0xFE};
    auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    };
    for (uint32_t c : code_points(text)) {
        if (c < 0x10000) {
            unit(c);
        } else {
            // Reverses the pairing: U+1F600 less 0x10000 is 0xF600, whose top ten bits 0x3D give
            // D83D and whose low ten bits 0x200 give DE00.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

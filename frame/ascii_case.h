// ASCII letter case, for names that the host, its files and the update server define
// in ASCII (tag field names, file-name extensions, module file names, HTTP header
// values). Bytes other than A-Z are left as they are and compare as they are.
// Portable: no Windows header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Into `out`, whose capacity a caller may reuse.
inline void ascii_lower(std::string_view text, std::string& out) {
    out.assign(text);
    for (char& c : out) c = ascii_lower(c);
}

inline std::string ascii_lower(std::string_view text) {
    std::string lower;
    ascii_lower(text, lower);
    return lower;
}

// Whether two NUL-terminated texts are equal when ASCII letter case is ignored.
inline bool ascii_equal_ignoring_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (ascii_lower(*a) != ascii_lower(*b)) return false;
        if (*a == '\0') return true;
    }
}

// ASCII letter case, for names that compare without it (file names, HTTP header values).
// Bytes other than A-Z are left as they are.
#pragma once

#include <string>
#include <string_view>

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

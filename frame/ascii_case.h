// ASCII letter case, for names that the host and its files define in ASCII (tag
// field names, file-name extensions). Other bytes compare as they are.
// Portable: no Windows header.
#pragma once

#include <cstddef>

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two NUL-terminated texts are equal when ASCII letter case is ignored.
inline bool ascii_equal_ignoring_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (ascii_lower(*a) != ascii_lower(*b)) return false;
        if (*a == '\0') return true;
    }
}

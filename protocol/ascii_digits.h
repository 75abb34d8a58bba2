// Decimal digit runs, as the protocol's version texts and replay keys are made of.
// Portable.
#pragma once

#include <string_view>

// True when `text` is not empty and holds only the ASCII digits 0-9.
inline bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

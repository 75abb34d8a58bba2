// Checks of UTF-8 texts that cross the protocol: what a statistics provider hands the
// client, and what the server keeps or shows. Portable.
#pragma once

#include <string_view>

// True when `text` is well-formed UTF-8: no stray continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF, nothing cut off at the end.
bool is_well_formed_utf8(std::string_view text);

// Well-formed and without control characters (U+0000 to U+001F, U+007F).
bool is_clean_utf8(std::string_view text);

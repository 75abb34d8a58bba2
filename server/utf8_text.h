// Checks of texts that clients send and the server keeps or shows.
#pragma once

#include <string_view>

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF) and holds no control characters (U+0000 to U+001F, U+007F).
bool is_clean_utf8(std::string_view text);

// The character encodings found in tags, converted to UTF-8. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ISO-8859-1 bytes as UTF-8.
std::string latin1_to_utf8(const uint8_t* data, size_t size);
// UTF-16 code units as UTF-8; `big_endian` unless a byte-order mark at the start says
// otherwise (the mark itself is dropped). Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(const uint8_t* data, size_t size, bool big_endian);
// UTF-8 as it is when valid, else the bytes read as ISO-8859-1 (old writers put
// Latin-1 where UTF-8 belongs).
std::string utf8_or_latin1(const uint8_t* data, size_t size);

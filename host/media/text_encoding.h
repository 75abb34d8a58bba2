// The character encodings found in tags, converted to UTF-8, and UTF-8 converted to
// the encodings that older tag versions take. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ISO-8859-1 bytes as UTF-8.
std::string latin1_to_utf8(const uint8_t* data, size_t size);
// UTF-16 code units as UTF-8; `big_endian` unless a byte-order mark at the start says
// otherwise (the mark itself is dropped). Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(const uint8_t* data, size_t size, bool big_endian);
// UTF-8 as it is when valid, else the bytes read as ISO-8859-1 (old writers put
// Latin-1 where UTF-8 belongs).
std::string utf8_or_latin1(const uint8_t* data, size_t size);
// UTF-8 as ISO-8859-1 bytes; false when a character is beyond U+00FF. Bytes that are
// not valid UTF-8 count as U+FFFD.
bool utf8_to_latin1(const std::string& text, std::string& out);
// UTF-8 as UTF-16 little-endian code units after a byte-order mark; bytes that are not
// valid UTF-8 become U+FFFD.
std::vector<uint8_t> utf8_to_utf16le_with_bom(const std::string& text);

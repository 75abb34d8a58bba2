// The compact JSON writer of the update protocol: no whitespace, object members in
// ascending name order. Portable: no Windows header.
//
//   null, true, false
//   integers within +-2147483647 as digits; others (-2147483648 included) as their
//     digits inside double quotes, a JSON string
//   reals in fixed point with exactly 7 decimals: n = floor(|x| * 10^7 + 0.5) as a
//     64-bit integer (the product rounded half up exactly), its digits with a point
//     before the last 7, "-" in front when x < 0 and n > 0 (a value that rounds to
//     zero is written "0.0000000", never "-0.0000000", so the text reads back to the
//     same text). n saturates at 9223372036854775807 (|x| from about 9.2e11 on, and
//     infinities); NaN is written as 0.0000000. Past about 2.2e8 the text holds more
//     digits than a double keeps, so such a real read back may write 1 unit higher
//     or lower in the last decimal.
//   strings with the escapes \" \\ \/ \b \t \n \f \r; every other byte (other control
//     bytes and bytes from 0x80 up included) unchanged; no \u escapes
//
// The strict text, for strict readers, differs only there: the other bytes below 0x20
// become \u00XX (lower-case hex digits), which read back to the same byte. Strict
// parsers, the client's among them, refuse those bytes raw, so the update server
// writes everything it sends strictly: one such byte in a component name would make
// a whole answer unreadable.
#pragma once

#include <string>
#include <string_view>

#include "protocol/json_value.h"

// Appends the compact text of `value` to `out`.
void JSONWrite(const JSONValue& value, std::string& out);

// Appends the strict text of `value` to `out`.
void JSONWriteStrict(const JSONValue& value, std::string& out);

// Appends `text` as JSONWriteStrict writes a string value; like a value's string, the
// text ends at its first zero byte. For writers that build a document's text directly.
void JSONWriteStrictString(std::string_view text, std::string& out);

// The compact text of a document for strict readers. The project's writer leaves
// bytes below 0x20 unescaped inside strings (except the ones with short escapes), and
// strict parsers, the client's among them, refuse such bytes: a component name
// holding one would make the whole answer unreadable. Here they become \u00XX
// escapes, which read back to the same byte.
#pragma once

#include <string>
#include <string_view>

#include "protocol/json_value.h"

std::string strict_json_text(const JSONValue& document);

// Appends `text` as a JSON string the way strict_json_text writes a string value:
// the writer's escapes (\" \\ \/ \b \t \n \f \r), \u00XX for the other bytes below
// 0x20, every other byte as it is; like a document's strings, the text ends at its
// first zero byte. For writers that build the text of a document directly.
void append_strict_json_string(std::string& out, std::string_view text);

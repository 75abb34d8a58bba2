// What the client accepts in an answer document: the schema check its worker thread
// runs before the main thread looks at the answer. Portable.
#pragma once

#include "protocol/json_value.h"

// The answer's "version" must read digits "." digits; major 0 and majors above 1 are
// refused. Throws std::exception-derived errors with the user-facing messages.
void check_answer_version(const JSONValue& answer);

// "updates" must be an array of valid update entries; throws JSONValueException with
// the access messages, or "Invalid entry state.".
void check_answer_updates(const JSONValue& answer);

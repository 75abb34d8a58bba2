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

// Binds the answer to the request it answers: every entry of "updates" must answer a
// component of the request's "c" by its "fileName" and "curVersion" exactly as the
// request gave them, no component twice, none left out. An answer made for another
// request (other components, other versions) is refused even when it is signed. Run
// after check_answer_updates. Throws JSONValueException naming the entry or component.
void check_answer_matches_request(const JSONValue& answer, const JSONValue& request);

// The answer to an update check: {"key":..., "updates":[...], "version":"1.1"} and
// "message" when the operator set one, as strict JSON text (protocol/json_writer.h)
// with the members of every object in the writer's order (by name).
//
// One update entry per requested component, in request order:
//   state 0 unknown   the catalogue has no such file name: "fileName", "name",
//                     "curVersion" as the request gave them
//   state 1 latest    the catalogue version is not newer than "curVersion"
//   state 2 outdated  the catalogue version is newer (version_order.h)
//   state 3 ignored   the catalogue gives a reason not to offer updates: "ignoreReason"
// Known components also carry "version", "versionDate", "author", "details" (release
// notes HTML) and "link" where the catalogue has them, and the catalogue's component
// name when it has one. "fileName" and "curVersion" always echo the request byte for
// byte: the client keys its hidden updates by file name.
//
// The text is written directly, not through a document: the parts that depend only on
// the catalogue come written in advance (answer_entry_text.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "protocol/update_protocol.h"
#include "server/catalogue/catalogue.h"
#include "server/exchange/update_request.h"

using update_protocol::entry_state;

struct answer_settings {
    // The update endpoint's URL exactly as the client was built with it; the client
    // expects its replay key followed by this text back.
    std::string public_url;
    std::optional<std::string> message;
};

// What a test fault (test_faults.h) changes in the document; nothing for real answers.
struct answer_alterations {
    bool key_without_url = false;                // "key" is the request's key alone
    std::optional<std::string> version;          // another "version"
    bool extra_entry_state_4 = false;            // one more entry, with a state the protocol does not know
    size_t padding_bytes = 0;                    // an unknown member "padding" of that many "x"
    bool message_not_text = false;               // "message" is the number 42 (instead of any message text)
    bool first_file_name_changed = false;        // the first entry's "fileName" with "x" appended
    bool first_current_version_changed = false;  // the first entry's "curVersion" with ".1" appended
    bool extra_entry = false;                    // one more valid entry (state 1), for extra_component.dll
    bool last_entry_missing = false;             // no entry for the last requested component
};

entry_state answer_state(const requested_component& component, const catalogue_entry* known);

// Replaces `out` with the answer text (so a caller can reuse its capacity).
void write_answer(const update_request& request, const catalogue_index& catalogue, const answer_settings& settings,
                  std::string& out, const answer_alterations& alterations = {});

/*
 * Cuts an entry's catalogue-only members into the runs that lie between the request's members in
 * the writer's order, so that each answer only joins fixed strings with the request's texts.
 */
#include "server/exchange/answer_fragments.h"

#include "protocol/update_protocol.h"
#include "server/catalogue/catalogue.h"
#include "server/exchange/strict_json_text.h"

namespace entry = update_protocol::entry;

namespace {

// "name":"text" followed by `comma` when the member is present.
void append_member(std::string& out, const char* name, const std::optional<std::string>& text, const char* comma_before,
                   const char* comma_after) {
    // Absent members leave their fragment untouched: an entry with only an author "A" gives
    // before_current_version "author":"A", and four empty fragments.
    if (!text) return;
    out += comma_before;
    append_strict_json_string(out, name);
    out += ':';
    append_strict_json_string(out, *text);
    out += comma_after;
}

}  // namespace

answer_fragments make_answer_fragments(const catalogue_entry& e) {
    answer_fragments f;
    append_member(f.before_current_version, entry::kAuthor, e.author, "", ",");
    append_member(f.before_file_name, entry::kDetails, e.release_notes, "", ",");
    append_member(f.before_name, entry::kIgnoreReason, e.ignore_reason, "", ",");
    append_member(f.before_name, entry::kLink, e.download_link, "", ",");
    if (!e.name.empty()) append_strict_json_string(f.name, e.name);
    // These come after state, so each member leads with its comma instead of trailing one.
    append_member(f.after_state, entry::kVersion, e.version, ",", "");
    append_member(f.after_state, entry::kVersionDate, e.release_date, ",", "");
    return f;
}

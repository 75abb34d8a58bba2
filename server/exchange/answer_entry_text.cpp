/*
 * Builds the JSON text of update entries in answers: the catalogue's facts become fixed members
 * and the request's members become slots that each request fills. A known component gets one text
 * per catalogue entry, while every unknown component shares a single text.
 */
#include "server/exchange/answer_entry_text.h"

#include "protocol/update_protocol.h"
#include "server/catalogue/catalogue.h"

namespace entry = update_protocol::entry;

namespace {

// An absent value writes no member at all, so an entry without an author carries no author key.
void add_optional(JSONObjectText& text, const char* name, const std::optional<std::string>& value) {
    if (value) text.addString(name, *value);
}

void add_request_members(JSONObjectText& text) {
    text.addSlot(entry::kCurrentVersion, slot_current_version);
    text.addSlot(entry::kFileName, slot_file_name);
    text.addSlot(entry::kState, slot_state);
}

}  // namespace

JSONObjectText known_answer_entry(const catalogue_entry& e) {
    JSONObjectText text;
    add_request_members(text);
    // A nameless catalogue entry takes the client's name through the slot instead.
    if (e.name.empty())
        text.addSlot(entry::kName, slot_name);
    else
        text.addString(entry::kName, e.name);
    add_optional(text, entry::kVersion, e.version);
    add_optional(text, entry::kVersionDate, e.release_date);
    add_optional(text, entry::kAuthor, e.author);
    add_optional(text, entry::kDetails, e.release_notes);
    add_optional(text, entry::kLink, e.download_link);
    add_optional(text, entry::kIgnoreReason, e.ignore_reason);
    return text;
}

const JSONObjectText& unknown_answer_entry() {
    static const JSONObjectText text = [] {
        JSONObjectText t;
        add_request_members(t);
        t.addSlot(entry::kName, slot_name);
        return t;
    }();
    return text;
}

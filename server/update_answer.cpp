/*
 * Turns a read update request into the answer document. Each installed component is looked up in
 * the catalogue index by file name and becomes one entry, in request order. The entry's state
 * comes from answer_state, and unless that state is unknown the entry also carries the catalogue's
 * release fields. build_answer wraps the entries with the request key followed by the public URL,
 * the protocol version and an optional operator message.
 */
#include "update_answer.h"

#include "version_order.h"

using namespace update_protocol;

namespace {

void set_string(JSONValue& object, const char* name, const std::string& text) {
    object.objectSet(name, JSONValue::newString(text));
}

void set_optional(JSONValue& object, const char* name, const std::optional<std::string>& text) {
    if (text) set_string(object, name, *text);
}

}  // namespace

entry_state answer_state(const installed_component& component, const catalogue_entry* known) {
    if (!known) return state_unknown;
    if (known->ignore_reason) return state_ignored;
    // The catalogue refuses entries with neither version nor ignore reason; should one
    // appear anyway, saying "unknown" is better than an entry the client rejects.
    if (!known->version) return state_unknown;
    // Outdated only when the catalogue version is strictly newer. For example, catalogue "1.1.2"
    // against an installed "1.1.2 [build note]" compares equal and gives latest, and an installed
    // version newer than the catalogue is latest too.
    return compare_versions(*known->version, component.version) > 0 ? state_outdated : state_latest;
}

JSONValuePtr answer_entry(const installed_component& component, const catalogue_entry* known) {
    entry_state state = answer_state(component, known);
    JSONValuePtr entry = JSONValue::newObject();
    entry->objectSet(entry::kState, JSONValue::newInteger(state));
    set_string(*entry, entry::kFileName, component.file_name);
    set_string(*entry, entry::kCurrentVersion, component.version);
    // The catalogue's name replaces the client's only when the entry is known and its name is not
    // empty; unknown entries echo the name the client sent.
    bool has_catalogue_name = known && !known->name.empty() && state != state_unknown;
    set_string(*entry, entry::kName, has_catalogue_name ? known->name : component.name);
    // Unknown entries stop here. Every state past this point implies known is not null, so the
    // dereferences below are only reached with an entry.
    if (state == state_unknown) return entry;
    // A field absent from the catalogue entry is left out of the answer rather than written as
    // null.
    set_optional(*entry, entry::kVersion, known->version);
    set_optional(*entry, entry::kVersionDate, known->release_date);
    set_optional(*entry, entry::kAuthor, known->author);
    set_optional(*entry, entry::kDetails, known->release_notes);
    set_optional(*entry, entry::kLink, known->download_link);
    set_optional(*entry, entry::kIgnoreReason, known->ignore_reason);
    return entry;
}

JSONValuePtr build_answer(const update_request& request, const catalogue_index& catalogue,
                          const answer_settings& settings) {
    JSONValuePtr updates = JSONValue::newArray();
    for (const installed_component& component : request.components)
        updates->arrayAppend(answer_entry(component, catalogue.find(component.file_name)));
    JSONValuePtr answer = JSONValue::newObject();
    // The client gets its own key back with the configured public URL appended directly, with no
    // separator.
    set_string(*answer, answer::kKey, request.key + settings.public_url);
    answer->objectSet(answer::kUpdates, updates);
    set_string(*answer, answer::kVersion, kVersion);
    set_optional(*answer, answer::kMessage, settings.message);
    return answer;
}

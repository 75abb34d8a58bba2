/*
 * Writes the answer text of a check. write_answer lays out the top-level members with
 * JSONObjectText, leaving slots for "key" and "updates", and fills them in a callback.
 * append_updates writes one entry per requested component, then any extra test entries. Each entry
 * is the catalogue's prewritten text, or the shared unknown entry, whose slots take the echoed
 * file name and version, the requested name and the state from answer_state. With default
 * answer_alterations nothing differs from the request.
 */
#include "server/exchange/update_answer.h"

#include "protocol/json_object_text.h"
#include "protocol/json_writer.h"
#include "server/exchange/version_order.h"

using namespace update_protocol;

namespace {

// `echoed` is what the entry's "fileName" and "curVersion" say: the request's component
// itself, but under a test fault.
void append_entry(std::string& out, const requested_component& component, const indexed_component* known,
                  const requested_component& echoed) {
    // When known is null, answer_state gives state_unknown. So known->answer is read only when
    // known is set, and a known entry without a version also gets the unknown text.
    const entry_state state = answer_state(component, known ? &known->entry : nullptr);
    const JSONObjectText& entry_text = state == state_unknown ? unknown_answer_entry() : known->answer;
    entry_text.write(out, [&](int slot, std::string& text) {
        switch (slot) {
        case slot_current_version: JSONWriteStrictString(echoed.version, text); break;
        case slot_file_name: JSONWriteStrictString(echoed.file_name, text); break;
        // The name always comes from the request itself; the entry faults change only the echo.
        case slot_name: JSONWriteStrictString(component.name, text); break;
        // The state is written as a bare integer, e.g. 2 for outdated.
        case slot_state: text += std::to_string(state); break;
        }
    });
}

// An entry with a state past the last one the protocol knows.
void append_state_4_entry(std::string& out) {
    JSONValuePtr e = JSONValue::newObject();
    e->objectSet(entry::kCurrentVersion, JSONValue::newString("1.0"));
    e->objectSet(entry::kFileName, JSONValue::newString("test_fault.dll"));
    e->objectSet(entry::kName, JSONValue::newString("Test fault"));
    // One past state_ignored, the last state the protocol defines.
    e->objectSet(entry::kState, JSONValue::newInteger(state_ignored + 1));
    e->objectSet(entry::kVersion, JSONValue::newString("1.1"));
    JSONWriteStrict(*e, out);
}

// A valid entry (state 1) for a component no request names.
void append_extra_entry(std::string& out) {
    JSONValuePtr e = JSONValue::newObject();
    e->objectSet(entry::kCurrentVersion, JSONValue::newString("1.0"));
    e->objectSet(entry::kFileName, JSONValue::newString("extra_component.dll"));
    e->objectSet(entry::kName, JSONValue::newString("Extra component"));
    e->objectSet(entry::kState, JSONValue::newInteger(state_latest));
    e->objectSet(entry::kVersion, JSONValue::newString("1.0"));
    JSONWriteStrict(*e, out);
}

void append_updates(std::string& out, const update_request& request, const catalogue_index& catalogue,
                    const answer_alterations& alterations) {
    out += '[';
    bool first = true;
    size_t count = request.components.size();
    // Example: three requested components give entries 0 and 1 only. An empty request stays empty
    // instead of wrapping count below zero.
    if (alterations.last_entry_missing && count > 0) --count;
    // The first entry's echo under the entry faults; it must outlive the views to it.
    std::string changed_file_name, changed_version;
    for (size_t i = 0; i < count; ++i) {
        const requested_component& component = request.components[i];
        requested_component echoed = component;
        // Only the first entry's echo is changed; component keeps the request's own values.
        if (i == 0 && alterations.first_file_name_changed) {
            changed_file_name = std::string(component.file_name) + "x";
            echoed.file_name = changed_file_name;
        }
        if (i == 0 && alterations.first_current_version_changed) {
            changed_version = std::string(component.version) + ".1";
            echoed.version = changed_version;
        }
        if (!first) out += ',';
        first = false;
        // The lookup and the state use the unaltered file name and version, so a changed echo
        // never changes the entry's state.
        append_entry(out, component, catalogue.find_component(component.file_name), echoed);
    }
    // Extra entries follow the requested ones, the state-4 entry first. A null pointer stands for
    // a fault that is not set and is skipped.
    for (auto append : {alterations.extra_entry_state_4 ? append_state_4_entry : nullptr,
                        alterations.extra_entry ? append_extra_entry : nullptr}) {
        if (!append) continue;
        // first keeps the commas right across both loops, even when no requested entry was
        // written.
        if (!first) out += ',';
        first = false;
        append(out);
    }
    out += ']';
}

// The numbers the two top-level slots hand back to the write callback.
enum answer_slot : int { slot_key, slot_updates };

}  // namespace

entry_state answer_state(const requested_component& component, const catalogue_entry* known) {
    if (!known) return state_unknown;
    // An ignore reason wins over any version the entry has.
    if (known->ignore_reason) return state_ignored;
    // The catalogue refuses entries with neither version nor ignore reason; should one
    // appear anyway, saying "unknown" is better than an entry the client rejects.
    if (!known->version) return state_unknown;
    // Equal versions give latest (1). Only a catalogue version that compare_versions ranks above
    // the request's gives outdated (2).
    return compare_versions(*known->version, component.version) > 0 ? state_outdated : state_latest;
}

void write_answer(const update_request& request, const catalogue_index& catalogue, const answer_settings& settings,
                  std::string& out, const answer_alterations& alterations) {
    JSONObjectText answer_text;
    // Members are added in name order: key, message, padding, updates, version.
    answer_text.addSlot(answer::kKey, slot_key);
    if (alterations.message_not_text)
        answer_text.addText(answer::kMessage, "42");
    else if (settings.message)
        answer_text.addString(answer::kMessage, *settings.message);
    // 64 KiB of "x" under the inflate-padding fault, a member the protocol does not define.
    if (alterations.padding_bytes) answer_text.addString("padding", std::string(alterations.padding_bytes, 'x'));
    answer_text.addSlot(answer::kUpdates, slot_updates);
    answer_text.addString(answer::kVersion, alterations.version ? *alterations.version : std::string(kVersion));
    // write adds to out, so it is emptied first, giving the replacement the header promises.
    out.clear();
    answer_text.write(out, [&](int slot, std::string& text) {
        if (slot == slot_key)
            JSONWriteStrictString(alterations.key_without_url ? request.key : request.key + settings.public_url, text);
        else
            append_updates(text, request, catalogue, alterations);
    });
}

#include "server/exchange/update_answer.h"

#include "server/exchange/strict_json_text.h"
#include "server/exchange/version_order.h"

using namespace update_protocol;

namespace {

// The text of `"name":` for a member name (the protocol's names are plain ASCII
// letters: nothing to escape).
void append_name(std::string& out, const char* name) {
    out += '"';
    out += name;
    out += "\":";
}

void append_state(std::string& out, int64_t state) {
    append_name(out, entry::kState);
    out += std::to_string(state);
}

void append_entry(std::string& out, const requested_component& component, const indexed_component* known) {
    entry_state state = answer_state(component, known ? &known->entry : nullptr);
    out += '{';
    if (state == state_unknown) {
        append_name(out, entry::kCurrentVersion);
        append_strict_json_string(out, component.version);
        out += ',';
        append_name(out, entry::kFileName);
        append_strict_json_string(out, component.file_name);
        out += ',';
        append_name(out, entry::kName);
        append_strict_json_string(out, component.name);
        out += ',';
        append_state(out, state);
        out += '}';
        return;
    }
    const answer_fragments& fixed = known->answer;
    out += fixed.before_current_version;
    append_name(out, entry::kCurrentVersion);
    append_strict_json_string(out, component.version);
    out += ',';
    out += fixed.before_file_name;
    append_name(out, entry::kFileName);
    append_strict_json_string(out, component.file_name);
    out += ',';
    out += fixed.before_name;
    append_name(out, entry::kName);
    if (fixed.name.empty())
        append_strict_json_string(out, component.name);
    else
        out += fixed.name;
    out += ',';
    append_state(out, state);
    out += fixed.after_state;
    out += '}';
}

// An entry with a state past the last one the protocol knows.
void append_state_4_entry(std::string& out) {
    out += "{\"curVersion\":\"1.0\",\"fileName\":\"test_fault.dll\",\"name\":\"Test fault\",\"state\":";
    out += std::to_string(state_ignored + 1);
    out += ",\"version\":\"1.1\"}";
}

}  // namespace

entry_state answer_state(const requested_component& component, const catalogue_entry* known) {
    if (!known) return state_unknown;
    if (known->ignore_reason) return state_ignored;
    // The catalogue refuses entries with neither version nor ignore reason; should one
    // appear anyway, saying "unknown" is better than an entry the client rejects.
    if (!known->version) return state_unknown;
    return compare_versions(*known->version, component.version) > 0 ? state_outdated : state_latest;
}

void write_answer(const update_request& request, const catalogue_index& catalogue, const answer_settings& settings,
                  std::string& out, const answer_alterations& alterations) {
    out.clear();
    out += '{';
    append_name(out, answer::kKey);
    append_strict_json_string(out, alterations.key_without_url ? request.key : request.key + settings.public_url);
    if (settings.message) {
        out += ',';
        append_name(out, answer::kMessage);
        append_strict_json_string(out, *settings.message);
    }
    if (alterations.padding_bytes) {
        out += ',';
        append_name(out, "padding");
        append_strict_json_string(out, std::string(alterations.padding_bytes, 'x'));
    }
    out += ',';
    append_name(out, answer::kUpdates);
    out += '[';
    bool first = true;
    for (const requested_component& component : request.components) {
        if (!first) out += ',';
        first = false;
        append_entry(out, component, catalogue.find_component(component.file_name));
    }
    if (alterations.extra_entry_state_4) {
        if (!first) out += ',';
        append_state_4_entry(out);
    }
    out += "],";
    append_name(out, answer::kVersion);
    append_strict_json_string(out, alterations.version ? *alterations.version : std::string(kVersion));
    out += '}';
}

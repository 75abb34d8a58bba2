// The answer text, written directly from the catalogue's prepared entry texts, against
// the same answer built as a document by the rules of update_answer.h and written by
// JSONWriteStrict: byte for byte, for every kind of entry, the texts that need
// escapes included.
#include <gtest/gtest.h>

#include "protocol/json_writer.h"
#include "protocol/update_protocol.h"
#include "protocol/update_request_document.h"
#include "server/exchange/update_answer.h"

namespace {

using namespace update_protocol;

// The text is passed as pointer and length, so a string_view that is not zero-terminated is copied
// whole.
JSONValuePtr string_of(std::string_view text) { return JSONValue::newString(text.data(), text.size()); }

void set_optional(JSONValue& object, const char* name, const std::optional<std::string>& text) {
    // An absent text leaves the member out entirely rather than writing it as null.
    if (text) object.objectSet(name, JSONValue::newString(*text));
}

// The answer as a document: the rules of update_answer.h, member by member.
JSONValuePtr answer_document(const update_request& request, const catalogue_index& catalogue,
                             const answer_settings& settings, const answer_alterations& alterations) {
    JSONValuePtr updates = JSONValue::newArray();
    for (const requested_component& component : request.components) {
        const catalogue_entry* known = catalogue.find(component.file_name);
        // The state comes from the same `answer_state` the server uses. Only the shape of the
        // entry is rebuilt here.
        entry_state state = answer_state(component, known);
        JSONValuePtr e = JSONValue::newObject();
        e->objectSet(entry::kState, JSONValue::newInteger(state));
        e->objectSet(entry::kFileName, string_of(component.file_name));
        e->objectSet(entry::kCurrentVersion, string_of(component.version));
        // Without a catalogue name, the client's name is echoed. For example, bare.dll has an
        // empty catalogue name and neither.dll is unknown, so both echo the name the client sent.
        bool catalogue_name = known && !known->name.empty() && state != state_unknown;
        e->objectSet(entry::kName, catalogue_name ? string_of(known->name) : string_of(component.name));
        // An unknown entry gets no catalogue facts. Absent facts are left out one by one.
        if (state != state_unknown) {
            set_optional(*e, entry::kVersion, known->version);
            set_optional(*e, entry::kVersionDate, known->release_date);
            set_optional(*e, entry::kAuthor, known->author);
            set_optional(*e, entry::kDetails, known->release_notes);
            set_optional(*e, entry::kLink, known->download_link);
            set_optional(*e, entry::kIgnoreReason, known->ignore_reason);
        }
        updates->arrayAppend(e);
    }
    // The extra entry always comes after every requested one, which is the order the entry-state-4
    // fault test expects.
    if (alterations.extra_entry_state_4) {
        JSONValuePtr e = JSONValue::newObject();
        e->objectSet(entry::kState, JSONValue::newInteger(4));
        e->objectSet(entry::kFileName, JSONValue::newString("test_fault.dll"));
        e->objectSet(entry::kName, JSONValue::newString("Test fault"));
        e->objectSet(entry::kCurrentVersion, JSONValue::newString("1.0"));
        e->objectSet(entry::kVersion, JSONValue::newString("1.1"));
        updates->arrayAppend(e);
    }
    JSONValuePtr answer = JSONValue::newObject();
    answer->objectSet(answer::kKey, JSONValue::newString(
                                        alterations.key_without_url ? request.key : request.key + settings.public_url));
    answer->objectSet(answer::kUpdates, updates);
    // `kVersion` is used unless an alteration sets another protocol version.
    answer->objectSet(answer::kVersion, JSONValue::newString(alterations.version.value_or(kVersion)));
    // The integer message replaces any configured message. Without that alteration,
    // `settings.message` is written only when set.
    if (alterations.message_not_text)
        answer->objectSet(answer::kMessage, JSONValue::newInteger(42));
    else
        set_optional(*answer, answer::kMessage, settings.message);
    // A padding length of zero means no padding member at all.
    if (alterations.padding_bytes)
        answer->objectSet("padding", JSONValue::newString(std::string(alterations.padding_bytes, 'x')));
    return answer;
}

// Texts a strict writer must escape: every control byte, quote, backslash, slash,
// bytes from 0x7f up, and a zero byte, where a document's text ends.
const std::string awkward =
    std::string("a\x01\x08\t\n\x0b\x0c\r\x1f\"\\/\x7f\xc3\xa9 z") + std::string(1, '\0') + "cut";

std::vector<catalogue_entry> catalogue_entries() {
    catalogue_entry full{"full.dll",      "Full " + awkward,     "2.0",       "2008-01-10", "Author " + awkward,
                         "<p>" + awkward, "http://x/" + awkward, std::nullopt};
    // bare.dll has an empty name, so its answer uses the client's name.
    catalogue_entry bare{"bare.dll", "", "1.0", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    catalogue_entry ignored{"ignored.exe", "Ignored",    std::nullopt, std::nullopt,
                            std::nullopt,  std::nullopt, std::nullopt, "With the player " + awkward};
    // facts.dll has catalogue facts and an ignore reason at the same time.
    catalogue_entry ignored_with_facts{"facts.dll", "Facts",    "3",         "2009",
                                       "Someone",   "<b>x</b>", "http://y/", "Not offered"};
    // Neither version nor ignore reason: the catalogue file refuses it, the index does not.
    catalogue_entry neither{"neither.dll", "Neither",    std::nullopt, "2001",
                            std::nullopt,  std::nullopt, std::nullopt, std::nullopt};
    // The name begins with a zero byte, so a writer that stops at zero would write an empty name.
    catalogue_entry zero_name{
        "zero.dll",  std::string(1, '\0') + "hidden", "1", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        std::nullopt};
    return {full, bare, ignored, ignored_with_facts, neither, zero_name};
}

TEST(UpdateAnswer, TextEqualsTheDocumentWrittenStrictly) {
    const catalogue_index catalogue(catalogue_entries());
    // The list mixes cases of file name, versions around the catalogue's own, unknown and empty
    // components, and awkward texts in every field.
    const std::vector<installed_component> components = {
        {"FULL.DLL", "client name", "1.9"},        // outdated, file name echoed as sent
        {"full.dll", "client name", "2.0"},        // latest
        {"full.dll", "client name", "10"},         // newer than the catalogue: latest
        {"bare.dll", "Bare " + awkward, awkward},  // no catalogue name: the client's
        {"ignored.exe", "n", "1"},
        {"Facts.dll", "n", "1"},
        {"neither.dll", "Client's neither", "1"},  // unknown
        {"zero.dll", "Client's zero", "0.1"},      // a catalogue name that ends at once
        {"unknown " + awkward, "Unknown " + awkward, awkward},
        {"", "", ""},
    };
    update_request request;
    request.key = "133790000000000000";
    for (const installed_component& c : components) request.components.push_back({c.file_name, c.name, c.version});
    answer_settings plain{"http://updates.tendwell.test/au", std::nullopt};
    answer_settings with_message{"http://u/" + awkward, "Maintenance " + awkward};
    answer_alterations none;
    // `all_faults` turns on every alteration at once.
    answer_alterations all_faults{true, std::string("0.9"), true, 100, true};
    // The empty request keeps the key but has no components. Its updates are empty, or hold only
    // the extra entry when all faults are on.
    update_request empty;
    empty.key = request.key;

    // The cases hold references, and every object they refer to outlives the loop.
    const struct {
        const char* what;
        const update_request& request;
        const answer_settings& settings;
        const answer_alterations& alterations;
    } cases[] = {
        {"every kind of entry", request, plain, none},
        {"message and a URL that needs escapes", request, with_message, none},
        {"every change a test fault makes", request, with_message, all_faults},
        {"no component", empty, plain, none},
        {"no component, an extra entry", empty, plain, all_faults},
    };
    for (const auto& c : cases) {
        // The text starts non-empty so the check proves that `write_answer` replaces the text
        // instead of appending to it.
        std::string text = "left over from an earlier answer";
        write_answer(c.request, catalogue, c.settings, text, c.alterations);
        std::string document_text;
        JSONWriteStrict(*answer_document(c.request, catalogue, c.settings, c.alterations), document_text);
        EXPECT_EQ(document_text, text) << c.what;
    }
}

}  // namespace

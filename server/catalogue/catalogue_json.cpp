/*
 * Converts between the catalogue's JSON document and catalogue entries. A single table pairs each
 * optional member's name with a pointer to its field, and reading, writing and the known-member
 * check all walk that table, so an optional field needs only one row there. Reading refuses a
 * non-object entry, unknown members, a missing fileName and non-string values, then applies
 * validate_catalogue to the whole list.
 */
#include "server/catalogue/catalogue_json.h"

#include <stdexcept>

#include "protocol/json_parser.h"
#include "protocol/json_writer.h"
#include "protocol/update_protocol.h"

namespace {

namespace entry = update_protocol::entry;

// The catalogue's one member: the array of entries, whose members are named as the
// answer's update entries.
constexpr char kComponents[] = "components";

// field is a pointer to member, so entry.*field reads or writes that optional of any
// catalogue_entry.
struct optional_member {
    const char* name;
    std::optional<std::string> catalogue_entry::*field;
};

const optional_member optional_members[] = {
    {entry::kVersion, &catalogue_entry::version},    {entry::kVersionDate, &catalogue_entry::release_date},
    {entry::kAuthor, &catalogue_entry::author},      {entry::kDetails, &catalogue_entry::release_notes},
    {entry::kLink, &catalogue_entry::download_link}, {entry::kIgnoreReason, &catalogue_entry::ignore_reason},
};

// fileName and name are tested separately because they are plain strings, not optionals in the
// table.
bool is_known_member(const std::string& name) {
    if (name == entry::kFileName || name == entry::kName) return true;
    for (const optional_member& m : optional_members)
        if (name == m.name) return true;
    return false;
}

// Callers call this only after they have found the member, so the value is used directly.
std::string string_member(const JSONValue& object, const std::string& name, const std::string& where) {
    JSONValuePtr value = object.objectMember(name.c_str(), true);
    if (value->kind() != JSONValue::String) throw std::invalid_argument(where + ": \"" + name + "\" is not a string");
    return value->getString();
}

// index counts from 0 and the message from 1; unknown members are refused before any value is
// read, so a misspelt member is reported even when the value beside it is valid.
catalogue_entry read_entry(const JSONValue& object, size_t index) {
    std::string where = "catalogue entry " + std::to_string(index + 1);
    if (object.kind() != JSONValue::Object) throw std::invalid_argument(where + " is not an object");
    for (const auto& member : object.objectMembers())
        if (!is_known_member(member.first))
            throw std::invalid_argument(where + ": unknown member \"" + member.first + "\"");
    catalogue_entry read;
    if (!object.objectMember(entry::kFileName, true))
        throw std::invalid_argument(where + ": \"" + entry::kFileName + "\" is missing");
    read.file_name = string_member(object, entry::kFileName, where);
    // A missing name leaves the empty text.
    if (object.objectMember(entry::kName, true)) read.name = string_member(object, entry::kName, where);
    for (const optional_member& m : optional_members)
        if (object.objectMember(m.name, true)) read.*m.field = string_member(object, m.name, where);
    return read;
}

}  // namespace

std::vector<catalogue_entry> catalogue_from_json(std::string_view text) {
    JSONValuePtr root;
    try {
        // Parser errors are rethrown as std::invalid_argument, so a caller catches one exception
        // type for every reason.
        root = JSONParse(text.data(), text.size());
    } catch (const JSONParserException& e) {
        throw std::invalid_argument(std::string("the catalogue is not valid JSON: ") + e.what());
    }
    JSONValuePtr list = root->objectMember(kComponents, true);
    if (!list || list->kind() != JSONValue::Array)
        throw std::invalid_argument(std::string("the catalogue needs a \"") + kComponents + "\" array");
    std::vector<catalogue_entry> entries;
    // Every entry is read before validation, so a malformed later entry is reported ahead of a
    // duplicate among earlier ones.
    for (size_t i = 0; i < list->arraySize(); ++i) entries.push_back(read_entry(*list->arrayItem(i), i));
    validate_catalogue(entries);
    return entries;
}

// name is always written, even when empty, and absent optionals are left out, so reading the text
// back gives equal entries; an empty list gives "{\"components\":[\n]}\n".
std::string catalogue_to_json(const std::vector<catalogue_entry>& entries) {
    // One component per line, so that the file reads and diffs well.
    std::string text = std::string("{\"") + kComponents + "\":[";
    for (size_t i = 0; i < entries.size(); ++i) {
        const catalogue_entry& e = entries[i];
        JSONValuePtr object = JSONValue::newObject();
        object->objectSet(entry::kFileName, JSONValue::newString(e.file_name));
        object->objectSet(entry::kName, JSONValue::newString(e.name));
        for (const optional_member& m : optional_members)
            if (e.*m.field) object->objectSet(m.name, JSONValue::newString(*(e.*m.field)));
        text += i == 0 ? "\n" : ",\n";
        // Escaped like answers, so that any JSON reader (ours included) reads it back.
        JSONWriteStrict(*object, text);
    }
    text += "\n]}\n";
    return text;
}

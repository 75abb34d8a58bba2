/*
 * Validates a decoded answer in three steps: the protocol version, the shape of every update
 * entry, and a one-to-one match between entries and the components of the request that was sent.
 * Each step throws at the first problem it meets, with a message naming the entry or value.
 * check_answer_matches_request reads "fileName" and "curVersion" as strings without checking them,
 * so it relies on check_answer_updates having run first.
 */
#include "protocol/update_answer_rules.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/ascii_digits.h"
#include "protocol/update_protocol.h"

namespace {

// Only the version check throws this type; the entry and matching checks throw JSONValueException.
class answer_error : public message_exception {
public:
    using message_exception::message_exception;
};

}  // namespace

void check_answer_version(const JSONValue& answer) {
    const std::string& version = answer.objectMember(update_protocol::answer::kVersion)->getString();
    std::string_view text(version);
    size_t dot = text.find('.');
    if (dot == std::string_view::npos || !all_digits(text.substr(0, dot)) || !all_digits(text.substr(dot + 1)))
        throw answer_error("Invalid version.");
    // The major number as an unsigned 32-bit value (wrapping like a plain conversion).
    uint32_t major = 0;
    // "12.0" gives major 12 and is refused as too old, while "01.7" gives 1 and passes; the minor
    // number is never compared.
    for (size_t i = 0; i < dot; ++i) major = major * 10u + static_cast<uint32_t>(text[i] - '0');
    if (major == 0) throw answer_error("Invalid version - client too new?");
    if (major > 1) throw answer_error("Invalid version - client too old, update.");
}

void check_answer_updates(const JSONValue& answer) {
    using namespace update_protocol;
    JSONValuePtr updates = answer.objectMember(answer::kUpdates);
    for (size_t i = 0, n = updates->arraySize(); i < n; ++i) {
        JSONValuePtr item = updates->arrayItem(i);
        int64_t state = item->objectMember(entry::kState)->getInteger();
        // Any state outside 0 to 3 is refused before any string member of the entry is looked at.
        if (state < state_unknown || state > state_ignored) throw JSONValueException("Invalid entry state.");
        item->checkStringMember(entry::kFileName, false);
        item->checkStringMember(entry::kName, false);
        item->checkStringMember(entry::kCurrentVersion, false);
        // Only latest and outdated entries must name the catalogue's version.
        item->checkStringMember(entry::kVersion, state != state_latest && state != state_outdated);
        item->checkStringMember(entry::kVersionDate, true);
        item->checkStringMember(entry::kAuthor, true);
        item->checkStringMember(entry::kDetails, true);
    }
}

namespace {

std::string component_text(const std::string& file_name, const std::string& version) {
    return "\"" + file_name + "\" " + version;
}

}  // namespace

void check_answer_matches_request(const JSONValue& answer, const JSONValue& request) {
    using namespace update_protocol;
    // Each requested component with the number of times the request names it.
    std::map<std::pair<std::string, std::string>, size_t> unanswered;
    JSONValuePtr components = request.objectMember(request::kComponents);
    for (size_t i = 0, n = components->arraySize(); i < n; ++i) {
        JSONValuePtr component = components->arrayItem(i);
        // The key is the file name and version, items 0 and 2 of the triple; the component name is
        // not part of the match, and a component listed twice needs two entries.
        ++unanswered[{component->arrayItem(0)->getString(), component->arrayItem(2)->getString()}];
    }
    JSONValuePtr updates = answer.objectMember(answer::kUpdates);
    for (size_t i = 0, n = updates->arraySize(); i < n; ++i) {
        JSONValuePtr item = updates->arrayItem(i);
        const std::string& file_name = item->objectMember(entry::kFileName)->getString();
        const std::string& version = item->objectMember(entry::kCurrentVersion)->getString();
        // The lookup compares bytes exactly, so a file name that differs only in letter case
        // counts as another component.
        auto found = unanswered.find({file_name, version});
        const std::string which =
            "Update entry " + std::to_string(i + 1) + " (" + component_text(file_name, version) + ")";
        if (found == unanswered.end()) throw JSONValueException(which + " is not a component of the request.");
        // A count already at zero means this pair has been answered as often as the request named
        // it.
        if (found->second == 0) throw JSONValueException(which + " answers a component twice.");
        --found->second;
    }
    // The map is ordered, so when several components are left out, the error names the smallest
    // file name and version pair.
    for (const auto& [component, count] : unanswered)
        if (count != 0)
            throw JSONValueException("The answer has no entry for the component " +
                                     component_text(component.first, component.second) + " of the request.");
}

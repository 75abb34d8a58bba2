/*
 * Reads the text of one update check as JSON and checks it member by member into an
 * update_request. read_update_request parses the text, then checks the version, components,
 * trigger, key and statistics in that order; each reader throws a request_refusal at its first
 * fault, so a request reports only one fault. Size faults give payload_too_large, every other
 * fault gives bad_request.
 */
#include "update_request.h"

#include "protocol/ascii_digits.h"
#include "protocol/json_parser.h"
#include "protocol/update_protocol.h"
#include "request_refusal.h"
#include "server_limits.h"

namespace member = update_protocol::request;

namespace {

// Marked noreturn so callers may end a path with it, as required_string does before its return.
[[noreturn]] void refuse(const std::string& reason) { throw request_refusal(http_status::bad_request, reason); }

const std::string& required_string(const JSONValue& root, const char* name) {
    JSONValuePtr value = root.objectMember(name, true);
    if (!value) refuse(std::string("\"") + name + "\" is missing");
    if (value->kind() != JSONValue::String) refuse(std::string("\"") + name + "\" is not a string");
    return value->getString();
}

void check_protocol_version(const std::string& version) {
    // Major version 1, any minor version: "1.<digits>".
    std::string_view text(version);
    bool ok = text.size() <= server_limits::max_protocol_version_bytes && text.substr(0, 2) == "1." &&
              all_digits(text.substr(2));
    if (!ok) refuse("\"v\" is not a 1.x protocol version");
}

// `index` selects the string within the triple; `component` is the triple's place in the list and
// shows one-based in messages. A text that is not a string gives 400, a text over the limit gives
// 413.
std::string component_text(const JSONValue& triple, size_t index, size_t component) {
    JSONValuePtr item = triple.arrayItem(index);
    if (item->kind() != JSONValue::String)
        refuse("component " + std::to_string(component + 1) + " holds a value that is not a string");
    const std::string& text = item->getString();
    if (text.size() > server_limits::max_component_text_bytes)
        throw request_refusal(http_status::payload_too_large,
                              "component " + std::to_string(component + 1) + " holds a text longer than " +
                                  std::to_string(server_limits::max_component_text_bytes) + " bytes");
    return text;
}

std::vector<installed_component> read_components(const JSONValue& root) {
    JSONValuePtr list = root.objectMember(member::kComponents, true);
    if (!list) refuse("\"c\" is missing");
    if (list->kind() != JSONValue::Array) refuse("\"c\" is not an array");
    size_t count = list->arraySize();
    // Refused before reserve, so an oversized count never sizes an allocation.
    if (count > server_limits::max_components)
        throw request_refusal(http_status::payload_too_large,
                              "more than " + std::to_string(server_limits::max_components) + " components");
    std::vector<installed_component> components;
    components.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        JSONValuePtr triple = list->arrayItem(i);
        // Checking the size here lets component_text read items 0 to 2 without its own bounds
        // check.
        if (triple->kind() != JSONValue::Array || triple->arraySize() != 3)
            refuse("component " + std::to_string(i + 1) + " is not an array of three strings");
        // A braced list evaluates left to right, so when several strings fail, the first one in
        // the triple is reported.
        components.push_back(
            {component_text(*triple, 0, i), component_text(*triple, 1, i), component_text(*triple, 2, i)});
    }
    return components;
}

int64_t read_trigger(const JSONValue& root) {
    JSONValuePtr trigger = root.objectMember(member::kTrigger, true);
    if (!trigger) refuse("\"t\" is missing");
    // The kind is checked first, so getInteger is only read from an Integer value.
    if (trigger->kind() != JSONValue::Integer || (trigger->getInteger() != update_protocol::trigger_automatic &&
                                                  trigger->getInteger() != update_protocol::trigger_manual))
        refuse("\"t\" is not 1 or 2");
    return trigger->getInteger();
}

std::string read_key(const JSONValue& root) {
    const std::string& key = required_string(root, member::kKey);
    // Leading zeros pass and stay in the text: "007" is kept as "007". The empty key is refused by
    // its own test.
    if (key.empty() || key.size() > server_limits::max_key_digits || !all_digits(key))
        refuse("\"key\" is not a string of 1 to " + std::to_string(server_limits::max_key_digits) + " decimal digits");
    return key;
}

JSONValuePtr read_statistics(const JSONValue& root) {
    JSONValuePtr statistics = root.objectMember(member::kStatistics, true);
    // An absent "s" returns the null pointer unchanged; only a present non-object is refused.
    if (statistics && statistics->kind() != JSONValue::Object) refuse("\"s\" is not an object");
    return statistics;
}

}  // namespace

update_request read_update_request(std::string_view text) {
    JSONParseOptions options;
    // The client's writer leaves most control bytes unescaped inside strings.
    options.acceptRawControlBytes = true;
    JSONValuePtr root;
    try {
        root = JSONParse(text.data(), text.size(), options);
    } catch (const JSONParserException& e) {
        // Turns any parser failure into a 400 that carries the parser's message.
        refuse(std::string("the request is not valid JSON: ") + e.what());
    }
    // The version is checked before any other member, so a client of another major version is
    // refused for that alone.
    check_protocol_version(required_string(*root, member::kVersion));
    update_request request;
    request.components = read_components(*root);
    request.trigger = read_trigger(*root);
    request.key = read_key(*root);
    request.statistics = read_statistics(*root);
    return request;
}

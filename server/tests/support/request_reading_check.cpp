/*
 * Puts both request readers' results into one request_reading so tests can compare them field by
 * field. former_reading parses the whole text with the protocol parser, then checks "v", "c", "t",
 * "key" and "s" in that order and refuses at the first failure. one_pass_reading wraps
 * read_update_request. Both report a request_refusal as its status and reason, and both store
 * statistics as the compact text that JSONWrite produces.
 */
#include "request_reading_check.h"

#include "protocol/ascii_digits.h"
#include "protocol/json_parser.h"
#include "protocol/json_writer.h"
#include "server/exchange/request_refusal.h"
#include "server/exchange/update_request.h"
#include "server/server_limits.h"

// Status and reason take part in the comparison too, so two refusals are equal only when both
// their status and the exact text of their reason agree.
bool operator==(const request_reading& a, const request_reading& b) {
    return a.status == b.status && a.reason == b.reason && a.key == b.key && a.trigger == b.trigger &&
           a.components == b.components && a.statistics == b.statistics;
}

// Prints each component as [file|name|version] after the scalar fields.
std::ostream& operator<<(std::ostream& out, const request_reading& o) {
    out << o.status << " " << o.reason << " key=" << o.key << " t=" << o.trigger << " s=" << o.statistics << " c=";
    for (const auto& c : o.components) out << "[" << c[0] << "|" << c[1] << "|" << c[2] << "]";
    return out;
}

namespace {

// Malformed values are refused with bad request. Only the size limits below use 413.
[[noreturn]] void refuse(const std::string& reason) { throw request_refusal(http_status::bad_request, reason); }

const std::string& required_string(const JSONValue& root, const char* name) {
    JSONValuePtr value = root.objectMember(name, true);
    // A missing member and a member of the wrong kind give different reasons, and the one-pass
    // reader must tell them apart the same way.
    if (!value) refuse(std::string("\"") + name + "\" is missing");
    if (value->kind() != JSONValue::String) refuse(std::string("\"") + name + "\" is not a string");
    return value->getString();
}

}  // namespace

request_reading former_reading(const std::string& text) {
    request_reading o;
    try {
        JSONParseOptions options;
        // Raw control bytes inside strings are accepted, so the parser does not refuse such texts.
        options.acceptRawControlBytes = true;
        JSONValuePtr root;
        try {
            root = JSONParse(text.data(), text.size(), options);
        } catch (const JSONParserException& e) {
            // The parser's message becomes part of the reason, so the two readers must also agree
            // on that message.
            refuse(std::string("the request is not valid JSON: ") + e.what());
        }
        std::string_view version(required_string(*root, "v"));
        // Accepts "1." followed by digits within the length limit. For example, "1.1" and "1.23"
        // pass, while "2.0" and "1.x" are refused.
        if (!(version.size() <= server_limits::max_protocol_version_bytes && version.substr(0, 2) == "1." &&
              all_digits(version.substr(2))))
            refuse("\"v\" is not a 1.x protocol version");

        JSONValuePtr list = root->objectMember("c", true);
        if (!list) refuse("\"c\" is missing");
        if (list->kind() != JSONValue::Array) refuse("\"c\" is not an array");
        // The count is checked before any item, so a list that is too long gets 413 even when its
        // items are malformed.
        if (list->arraySize() > server_limits::max_components)
            throw request_refusal(413, "more than " + std::to_string(server_limits::max_components) + " components");
        for (size_t i = 0; i < list->arraySize(); ++i) {
            JSONValuePtr triple = list->arrayItem(i);
            // Reasons number components from 1, so the first item is "component 1".
            std::string number = "component " + std::to_string(i + 1);
            if (triple->kind() != JSONValue::Array || triple->arraySize() != 3)
                refuse(number + " is not an array of three strings");
            std::array<std::string, 3> texts;
            for (size_t k = 0; k < 3; ++k) {
                JSONValuePtr item = triple->arrayItem(k);
                if (item->kind() != JSONValue::String) refuse(number + " holds a value that is not a string");
                // Each string is checked in turn for kind and then for length, so the first
                // offence in a triple decides the reason. A non-string before an over-long text
                // gives 400, not 413.
                if (item->getString().size() > server_limits::max_component_text_bytes)
                    throw request_refusal(413, number + " holds a text longer than " +
                                                   std::to_string(server_limits::max_component_text_bytes) + " bytes");
                texts[k] = item->getString();
            }
            o.components.push_back(texts);
        }

        JSONValuePtr trigger = root->objectMember("t", true);
        if (!trigger) refuse("\"t\" is missing");
        // Only the integers 1 and 2 pass. The string "1" or the integer 3 is refused.
        if (trigger->kind() != JSONValue::Integer || (trigger->getInteger() != 1 && trigger->getInteger() != 2))
            refuse("\"t\" is not 1 or 2");
        o.trigger = trigger->getInteger();

        const std::string& key = required_string(*root, "key");
        // The key stays text and is checked as digits only. An empty string is refused even though
        // it is a string.
        if (key.empty() || key.size() > server_limits::max_key_digits || !all_digits(key))
            refuse("\"key\" is not a string of 1 to " + std::to_string(server_limits::max_key_digits) +
                   " decimal digits");
        o.key = key;

        JSONValuePtr statistics = root->objectMember("s", true);
        // "s" is optional, but when present it must be an object. It is kept as written text so
        // that the comparison is by content.
        if (statistics && statistics->kind() != JSONValue::Object) refuse("\"s\" is not an object");
        if (statistics) JSONWrite(*statistics, o.statistics);
    } catch (const request_refusal& refusal) {
        // A fresh reading is returned, so components or a trigger read before the refusal do not
        // appear in a refused reading.
        request_reading refused;
        refused.status = refusal.status();
        refused.reason = refusal.what();
        return refused;
    }
    return o;
}

request_reading one_pass_reading(const std::string& text) {
    request_reading o;
    try {
        // If read_update_request throws, no member of o has been set yet.
        update_request request = read_update_request(text);
        o.key = request.key;
        o.trigger = request.trigger;
        // Each text is copied into a std::string so the triple has the same form as in
        // former_reading.
        for (const requested_component& c : request.components)
            o.components.push_back({std::string(c.file_name), std::string(c.name), std::string(c.version)});
        if (request.statistics) JSONWrite(*request.statistics, o.statistics);
    } catch (const request_refusal& refusal) {
        o.status = refusal.status();
        o.reason = refusal.what();
    }
    return o;
}

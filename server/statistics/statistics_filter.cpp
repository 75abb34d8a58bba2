/*
 * Checks a check's "s" object member by member and builds a new record from what passes.
 * keep_statistics walks the top-level members: "hw", "os" and "vl" go to kept_section, which finds
 * each member in statistics_members and applies kept_member's rule for its kind, and "cust" goes
 * to kept_custom. A broken rule calls refuse, which throws statistics_refused; the throw unwinds
 * every loop to keep_statistics's catch, so a partly built record is never returned. As the record
 * is built, `listed` is filled with pointers into it, so later counting needs no lookups.
 */
#include "server/statistics/statistics_filter.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "protocol/json_writer.h"
#include "protocol/statistics_members.h"
#include "protocol/utf8_text.h"
#include "server/server_limits.h"
#include "server/statistics/statistics_schema.h"

namespace members = statistics_members;
namespace schema = statistics_schema;

namespace {

// Defined only in this file, so the catch in keep_statistics takes only refusals raised here; any
// other exception passes through it.
class statistics_refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void refuse(const std::string& reason) { throw statistics_refused(reason); }

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Where a value is, for the reason of a refusal: `"hw" "cpu"`, or `"cust" provider
// KEY "name"`. Written out only when something is refused: a kept object's 50-odd
// members would otherwise build as many texts for nothing.
struct place {
    // These are views, so the strings they point at (the member tables, the request's keys) must
    // outlive the place, which is used only within the call that makes it.
    std::string_view section;   // "hw", "os", "vl" or "cust"
    std::string_view provider;  // in "cust": the provider's key
    std::string_view name;      // the member or value name; empty for a provider itself

    // Section "hw" with name "cpu" gives `"hw" "cpu"`; a provider key is written unquoted between
    // them.
    std::string text() const {
        std::string where = quoted(std::string(section));
        if (!provider.empty()) where += " provider " + std::string(provider);
        if (!name.empty()) where += " " + quoted(std::string(name));
        return where;
    }
};

// The kept record shares the values it keeps as they are with the request's "s" (read
// only, on this thread): no copy of each text and number.
const JSONValuePtr& kept_text(const JSONValuePtr& value, const place& where) {
    // The checks run kind first, so getString is read only from a string; the value passed in is
    // returned, so the record shares the request's value.
    if (value->kind() != JSONValue::String) refuse(where.text() + " is not a text");
    const std::string& text = value->getString();
    if (text.size() > server_limits::max_statistics_text_bytes)
        refuse(where.text() + " is longer than " + std::to_string(server_limits::max_statistics_text_bytes) + " bytes");
    if (!is_clean_utf8(text)) refuse(where.text() + " is not UTF-8 without control characters");
    return value;
}

// The number of hidden updates, after checking that each is a [file name, version] pair.
JSONValuePtr hidden_update_count(const JSONValue& value, const place& where) {
    if (value.kind() != JSONValue::Array) refuse(where.text() + " is not an array");
    // Every item is checked before counting, so one bad pair refuses the whole record.
    // [["a.dll","1.2"],["b.dll","3"]] is kept as the integer 2, and its texts are dropped.
    for (size_t i = 0; i < value.arraySize(); ++i) {
        JSONValuePtr pair = value.arrayItem(i);
        if (pair->kind() != JSONValue::Array || pair->arraySize() != 2 ||
            pair->arrayItem(0)->kind() != JSONValue::String || pair->arrayItem(1)->kind() != JSONValue::String)
            refuse(where.text() + " holds an item that is not a pair of texts");
    }
    return JSONValue::newInteger(static_cast<int64_t>(value.arraySize()));
}

JSONValuePtr kept_member(const members::member& member, const JSONValuePtr& value) {
    const place where{member.section, {}, member.name};
    // Only integers written as digit strings and hidden updates get a new value; every other kind
    // returns the request's own value.
    switch (member.type) {
    case members::kind::boolean:
        if (value->kind() != JSONValue::Boolean) refuse(where.text() + " is not a boolean");
        return value;
    case members::kind::integer: {
        int64_t number = 0;
        if (!read_statistics_integer(*value, number)) refuse(where.text() + " is not an integer");
        // Digits in a string become the integer they write.
        return value->kind() == JSONValue::Integer ? value : JSONValue::newInteger(number);
    }
    case members::kind::text: return kept_text(value, where);
    case members::kind::hidden_updates: return hidden_update_count(*value, where);
    }
    // Reached only for a member type with no case above; it refuses that member.
    refuse(where.text() + " has no rule");
}

JSONValuePtr kept_section(const std::string& section, const JSONValue& value, statistics_record_members& listed) {
    if (value.kind() != JSONValue::Object) refuse(quoted(section) + " is not an object");
    JSONValuePtr kept = JSONValue::newObject();
    for (const auto& [name, member_value] : value.objectMembers()) {
        // find_index answers members::count for a name the server does not list, and such members
        // are skipped, not refused.
        const size_t index = members::find_index(section.c_str(), name.c_str());
        if (index == members::count) continue;
        const members::member& member = *members::all[index];
        JSONValuePtr kept_value = kept_member(member, member_value);
        // The pointer is to the value now owned by `kept`, and so by the returned record. For a
        // converted integer or a hidden-update count it points to the new value, not the
        // request's.
        listed[index] = kept_value.get();
        kept->objectSet(member.name, kept_value);
    }
    return kept;
}

bool is_provider_key(const std::string& key) {
    // A key must be exactly provider_key_digits characters of 0-9 and upper-case A-F; lower-case
    // hexadecimal is refused.
    if (key.size() != schema::provider_key_digits) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

JSONValuePtr kept_provider_value(const JSONValuePtr& value, const place& where) {
    switch (value->kind()) {
    case JSONValue::Boolean:
    // Integers are kept as sent. Unlike a listed integer member, a digit string here stays a text
    // and is checked as any other text.
    case JSONValue::Integer: return value;
    case JSONValue::String: return kept_text(value, where);
    default: refuse(where.text() + " is not a boolean, an integer or a text");
    }
}

JSONValuePtr kept_custom(const JSONValue& value) {
    const std::string custom = quoted(members::kCustom);
    if (value.kind() != JSONValue::Object) refuse(custom + " is not an object");
    const JSONValue::Members& providers = value.objectMembers();
    // Both counts are checked before any value is read, so an oversized object is refused without
    // per-value work.
    if (providers.size() > server_limits::max_statistics_providers)
        refuse(custom + " holds more than " + std::to_string(server_limits::max_statistics_providers) + " providers");
    JSONValuePtr kept = JSONValue::newObject();
    for (const auto& [key, values] : providers) {
        if (!is_provider_key(key)) refuse(custom + " holds a key that is not 32 upper-case hexadecimal digits");
        const place provider{members::kCustom, key, {}};
        if (values->kind() != JSONValue::Object) refuse(provider.text() + " is not an object");
        if (values->objectMembers().size() > server_limits::max_statistics_provider_values)
            refuse(provider.text() + " holds more than " +
                   std::to_string(server_limits::max_statistics_provider_values) + " values");
        JSONValuePtr kept_values = JSONValue::newObject();
        for (const auto& [name, item] : values->objectMembers()) {
            // The length is counted in bytes, not characters, so each byte of a multi-byte
            // character counts against max_value_name_bytes.
            if (name.empty() || name.size() > schema::max_value_name_bytes || !is_clean_utf8(name))
                refuse(provider.text() + " holds a value name that is not 1 to 8 bytes of UTF-8");
            kept_values->objectSet(name.c_str(), kept_provider_value(item, place{members::kCustom, key, name}));
        }
        kept->objectSet(key.c_str(), kept_values);
    }
    return kept;
}

}  // namespace

// Accepts an optional leading "-" followed only by digits. "+", spaces, an empty text and a lone
// "-" are refused, while leading zeros are read ("007" is 7).
bool read_statistics_integer(const JSONValue& value, int64_t& out) {
    if (value.kind() == JSONValue::Integer) {
        out = value.getInteger();
        return true;
    }
    if (value.kind() != JSONValue::String) return false;
    const std::string& text = value.getString();
    bool negative = !text.empty() && text[0] == '-';
    size_t first = negative ? 1 : 0;
    if (text.size() == first) return false;
    // The magnitude of int64_t's lowest value is one more than its highest.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t magnitude = 0;
    for (size_t i = first; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Checks, before multiplying, that magnitude*10+digit stays within limit. For
        // "9223372036854775808", magnitude before the last digit is 922337203685477580 and
        // (INT64_MAX-8)/10 is 922337203685477579, so the text is refused; with "-" the limit is
        // one higher, the bound is 922337203685477580, and the text passes.
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    // Negating a magnitude of 2^63 would overflow int64_t, so that one case is given INT64_MIN
    // directly.
    out = !negative ? static_cast<int64_t>(magnitude)
                    : (magnitude == limit ? INT64_MIN : -static_cast<int64_t>(magnitude));
    return true;
}

statistics_record_members listed_members(const JSONValue& record) {
    // Zero-initialized, so an entry stays null when its section is absent or is not an object; a
    // record that is not an object gives all nulls.
    statistics_record_members listed{};
    if (record.kind() != JSONValue::Object) return listed;
    for (size_t i = 0; i < members::count; ++i) {
        JSONValuePtr section = record.objectMember(members::all[i]->section, true);
        if (!section || section->kind() != JSONValue::Object) continue;
        // Takes whatever value the member has, without checking its kind; the pointer is valid
        // while `record` lives.
        listed[i] = section->objectMember(members::all[i]->name, true).get();
    }
    return listed;
}

kept_statistics keep_statistics(const JSONValue& statistics) {
    try {
        if (statistics.kind() != JSONValue::Object) refuse("\"s\" is not an object");
        statistics_record_members listed{};
        JSONValuePtr record = JSONValue::newObject();
        // The walk stops at the first refusal, and the sections built before it are discarded
        // along with `record`.
        for (const auto& [name, value] : statistics.objectMembers()) {
            if (name == members::kCustom)
                record->objectSet(members::kCustom, kept_custom(*value));
            else if (members::is_listed_section(name.c_str()))
                record->objectSet(name.c_str(), kept_section(name, *value, listed));
            else
                refuse("\"s\" holds a member that is not a known section");
        }
        // Only an empty "s" reaches this refusal, because every section present, even an empty
        // object, adds a member to `record`.
        if (record->objectMembers().empty()) refuse("\"s\" holds no section");
        std::string text;
        // The size limit applies to the written text, which is exactly what gets stored, so it can
        // be checked only after the whole record is built.
        JSONWrite(*record, text);
        if (text.size() > server_limits::max_statistics_record_bytes)
            refuse("the record is longer than " + std::to_string(server_limits::max_statistics_record_bytes) +
                   " bytes");
        // `record` and `listed` are returned together because listed's pointers are into record's
        // values.
        return {std::move(text), {}, record, listed};
    } catch (const statistics_refused& e) {
        // The reason is the text built by the check that threw; record, value and members stay
        // empty.
        return {std::nullopt, e.what()};
    }
}

// What the server keeps of a statistics object, and what it refuses whole.
#include <gtest/gtest.h>

#include <functional>

#include "protocol/json_parser.h"
#include "protocol/json_writer.h"
#include "protocol/statistics_members.h"
#include "server/server_limits.h"
#include "server/statistics/statistics_filter.h"
#include "support/sample_statistics.h"

namespace {

// Raw control bytes are let through the parser, so the "text with a control byte" case reaches
// keep_statistics, and the refusal then has to come from the filter.
JSONValuePtr parse(const std::string& text) {
    JSONParseOptions options;
    options.acceptRawControlBytes = true;  // as the server reads requests
    return JSONParse(text.data(), text.size(), options);
}

// The sample object with `change` applied to it.
JSONValuePtr sample_with(const std::function<void(JSONValue&)>& change) {
    // The change is applied in place to the object that sample_statistics returns, and that same
    // pointer is returned.
    JSONValuePtr s = sample_statistics();
    change(*s);
    return s;
}

// The result of objectMember is dereferenced without a check, so callers name only sections the
// sample holds, such as "os".
JSONValue& section(JSONValue& s, const char* name) { return *s.objectMember(name); }

// Values are named "v0", "v1" and so on. With text_bytes zero each value is the integer i;
// otherwise each is a string of text_bytes 'x' bytes. For example, provider_values(2, 3) gives
// {"v0":"xxx","v1":"xxx"}.
JSONValuePtr provider_values(size_t count, size_t text_bytes = 0) {
    JSONValuePtr values = JSONValue::newObject();
    for (size_t i = 0; i < count; ++i)
        values->objectSet(("v" + std::to_string(i)).c_str(), text_bytes
                                                                 ? JSONValue::newString(std::string(text_bytes, 'x'))
                                                                 : JSONValue::newInteger(int64_t(i)));
    return values;
}

// Each key is i in upper-case hex, zero-padded to 32 digits. For example, i = 26 gives thirty
// zeros and then "1A", the form the refusal cases set against lower-case and 16-digit keys.
JSONValuePtr providers(size_t count, size_t values_each, size_t text_bytes = 0) {
    JSONValuePtr cust = JSONValue::newObject();
    for (size_t i = 0; i < count; ++i) {
        char key[40];
        std::snprintf(key, sizeof key, "%032zX", i);
        cust->objectSet(key, provider_values(values_each, text_bytes));
    }
    return cust;
}

TEST(StatisticsFilter, RefusesWholeWhatBreaksARule) {
    const size_t text_limit = server_limits::max_statistics_text_bytes;
    // Each case must be refused whole: keep_statistics may keep no record at all and must give a
    // reason, rather than keeping the parts that pass.
    const struct {
        const char* what;
        JSONValuePtr statistics;
    } cases[] = {
        {"unknown section", parse(R"({"hw":{"mon":1},"net":{"ip":"10.0.0.1"}})")},
        {"no section", parse("{}")},
        {"section not an object", parse(R"({"hw":[1,2]})")},
        {"cust not an object", parse(R"({"cust":"x"})")},
        {"boolean as integer", parse(R"({"vl":{"pme":1}})")},
        {"integer as boolean", parse(R"({"hw":{"mon":true}})")},
        {"integer as real", parse(R"({"os":{"ppt":8067.5}})")},
        {"integer digits beyond 64 bits", parse(R"({"hw":{"cft":"9223372036854775808"}})")},
        {"integer as other text", parse(R"({"hw":{"mon":"two"}})")},
        {"text as integer", parse(R"({"os":{"ver":6}})")},
        {"text with a control byte", parse("{\"hw\":{\"cpu\":\"Intel\x01\"}}")},
        {"text not UTF-8", parse("{\"hw\":{\"cpu\":\"Intel\xC3\"}}")},
        {"text over the limit", sample_with([&](JSONValue& s) {
             // This is one byte past the text limit. The later at_limits check shows that exactly
             // text_limit bytes is kept.
             section(s, "os").objectSet("ver", JSONValue::newString(std::string(text_limit + 1, 'W')));
         })},
        {"hidden updates not pairs", parse(R"({"vl":{"auh":[["a.dll"]]}})")},
        {"hidden updates not an array", parse(R"({"vl":{"auh":2}})")},
        {"too many providers", sample_with([](JSONValue& s) {
             // One provider more than allowed, each with a single integer value.
             s.objectSet("cust", providers(server_limits::max_statistics_providers + 1, 1));
         })},
        {"too many values of a provider", sample_with([](JSONValue& s) {
             // A single provider with one value more than allowed.
             s.objectSet("cust", providers(1, server_limits::max_statistics_provider_values + 1));
         })},
        {"provider key in lower case", parse(R"({"cust":{"00112233445566778899aabbccddeeff":{"n":1}}})")},
        {"provider key too short", parse(R"({"cust":{"0011223344556677":{"n":1}}})")},
        {"provider value not an object", parse(R"({"cust":{"00112233445566778899AABBCCDDEEFF":1}})")},
        {"value name of 9 bytes", parse(R"({"cust":{"00112233445566778899AABBCCDDEEFF":{"ninebytes":1}}})")},
        {"value name empty", parse(R"({"cust":{"00112233445566778899AABBCCDDEEFF":{"":1}}})")},
        {"value an array", parse(R"({"cust":{"00112233445566778899AABBCCDDEEFF":{"n":[1]}}})")},
        {"value a real", parse(R"({"cust":{"00112233445566778899AABBCCDDEEFF":{"n":1.5}}})")},
        // Every part within its own limit, the whole far over the record limit.
        {"record over the limit", sample_with([&](JSONValue& s) {
             // Every value is a text of text_limit bytes, so the kept record would be about
             // providers × values × text_limit bytes long.
             s.objectSet("cust", providers(server_limits::max_statistics_providers,
                                           server_limits::max_statistics_provider_values, text_limit));
         })},
    };
    // Both halves of a refusal are checked for every case: the record is absent, and the refusal
    // text is not empty.
    for (const auto& c : cases) {
        kept_statistics kept = keep_statistics(*c.statistics);
        EXPECT_FALSE(kept.record) << c.what << ": kept " << *kept.record;
        EXPECT_FALSE(kept.refusal.empty()) << c.what;
    }
}

// The expected records list members sorted by name whatever the input order, as "bat","cpu","mon"
// shows. A section whose members are all unknown stays as an empty object, like "vl":{}, and
// hidden updates shrink to their count.
TEST(StatisticsFilter, KeepsTheKnownMembersAndTrimsByRule) {
    const size_t text_limit = server_limits::max_statistics_text_bytes;
    const struct {
        const char* what;
        JSONValuePtr statistics;
        const char* record;  // exactly what is kept
    } cases[] = {
        {"known members of each kind",
         parse(R"({"hw":{"cpu":"AMD Ryzen","mon":2,"bat":false},"os":{"ver":"Windows 10.0.19045 x64"},)"
               R"("vl":{"pme":true},"cust":{}})"),
         R"({"cust":{},"hw":{"bat":false,"cpu":"AMD Ryzen","mon":2},"os":{"ver":"Windows 10.0.19045 x64"},)"
         R"("vl":{"pme":true}})"},
        // The protocol's writer sends integers beyond 32 bits as digits in a string.
        {"large integers as the client writes them", parse(R"({"hw":{"cft":"-82698654291592193","sdt":"4294967296"}})"),
         R"({"hw":{"cft":"-82698654291592193","sdt":"4294967296"}})"},
        {"unknown members left out", parse(R"({"hw":{"mon":1,"gpu":"X","serial":"A1B2"},"vl":{"user":"alice"}})"),
         R"({"hw":{"mon":1},"vl":{}})"},
        {"hidden updates kept as their number", parse(R"({"vl":{"auh":[["secret.dll","1.0"],["other.dll","2"]]}})"),
         R"({"vl":{"auh":2}})"},
        {"provider values", parse(R"({"cust":{"00112233445566778899AABBCCDDEEFF":{"n":5,"on":true,"fmt":"mp3"}}})"),
         R"({"cust":{"00112233445566778899AABBCCDDEEFF":{"fmt":"mp3","n":5,"on":true}}})"},
        {"non-ASCII text", parse(R"({"hw":{"cpu":"Процессор \u00e9"}})"), R"({"hw":{"cpu":"Процессор é"}})"},
    };
    // ASSERT stops at the first case that is refused and prints its refusal.
    for (const auto& c : cases) {
        kept_statistics kept = keep_statistics(*c.statistics);
        ASSERT_TRUE(kept.record) << c.what << ": " << kept.refusal;
        EXPECT_EQ(c.record, *kept.record) << c.what;
    }

    // The limits themselves are allowed.
    JSONValuePtr at_limits = sample_with([&](JSONValue& s) {
        section(s, "os").objectSet("ver", JSONValue::newString(std::string(text_limit, 'W')));
        s.objectSet("cust", providers(server_limits::max_statistics_providers, 1));
    });
    // keep_statistics runs a second time only to print the refusal if the first call kept nothing.
    EXPECT_TRUE(keep_statistics(*at_limits).record) << keep_statistics(*at_limits).refusal;
    // One provider holding exactly the maximum number of values.
    JSONValuePtr full_provider = sample_with(
        [](JSONValue& s) { s.objectSet("cust", providers(1, server_limits::max_statistics_provider_values)); });
    EXPECT_TRUE(keep_statistics(*full_provider).record);
}

namespace members = statistics_members;

// A JSON value of any kind; the parser takes only an object as a document.
JSONValuePtr parse_value(const std::string& text) { return parse("{\"v\":" + text + "}")->objectMember("v"); }

// {"<section>":{"<name>":value}}.
JSONValuePtr one_member(const members::member& m, const JSONValuePtr& value) {
    // Wraps a single member in its section. For example, section "hw", name "mon" and value 2 give
    // {"hw":{"mon":2}}.
    JSONValuePtr section = JSONValue::newObject();
    section->objectSet(m.name, value);
    JSONValuePtr s = JSONValue::newObject();
    s->objectSet(m.section, section);
    return s;
}

// The result of objectMember with true as its second argument is tested for null before use, so a
// missing section or member yields null here rather than failing.
JSONValuePtr kept_member(const JSONValuePtr& record, const members::member& m) {
    JSONValuePtr section = record->objectMember(m.section, true);
    return section ? section->objectMember(m.name, true) : nullptr;
}

// Every member the list names is kept when it has its kind, and refused whole when it
// has another: the collector and the server read the same list.
TEST(StatisticsFilter, EveryListedMemberIsKeptInItsKindOnly) {
    // For each kind there is one value that must be kept, the text it is written back as, and
    // three values of other kinds, each of which must get the whole object refused.
    struct kind_values {
        members::kind kind;
        const char* value;      // of this kind
        const char* kept;       // as the record keeps it
        const char* others[3];  // of other kinds
    };
    // The bare integer 2 is refused for hidden_updates even though it is the form the record
    // keeps, so a stored count cannot be sent back as input.
    const kind_values kinds[] = {
        {members::kind::boolean, "true", "true", {"1", R"("true")", "[]"}},
        {members::kind::integer, R"("-4294967296")", R"("-4294967296")", {"true", R"("12a")", "1.5"}},
        {members::kind::text, R"("x86 é")", R"("x86 é")", {"7", "false", R"(["x"])"}},
        {members::kind::hidden_updates, R"([["a.dll","1"],["b.dll","2"]])", "2", {"2", R"("a.dll")", R"([["a.dll"]])"}},
    };
    // Each listed member is matched against the four kinds. The final check that checked equals
    // the size of members::all therefore means every listed member has one of these kinds.
    size_t checked = 0;
    for (const members::member* m : members::all) {
        SCOPED_TRACE(std::string(m->section) + " " + m->name);
        for (const kind_values& k : kinds) {
            if (k.kind != m->type) continue;
            ++checked;
            // keep_statistics returns the record as text, so it is parsed back to find the member.
            kept_statistics kept = keep_statistics(*one_member(*m, parse_value(k.value)));
            ASSERT_TRUE(kept.record) << kept.refusal;
            JSONValuePtr value = kept_member(parse(*kept.record), *m);
            ASSERT_TRUE(value) << *kept.record;
            std::string text;
            // JSONWrite appends the compact text of the value to text, which starts empty.
            JSONWrite(*value, text);
            EXPECT_EQ(k.kept, text);
            // Every value of another kind must leave no record, so one wrong member costs the
            // whole object.
            for (const char* other : k.others) {
                kept_statistics refused = keep_statistics(*one_member(*m, parse_value(other)));
                EXPECT_FALSE(refused.record) << other;
            }
        }
    }
    EXPECT_EQ(std::size(members::all), checked);
}

TEST(StatisticsFilter, SampleRecordHasEveryListedMemberButNoHiddenUpdateNames) {
    kept_statistics kept = keep_statistics(*sample_statistics());
    ASSERT_TRUE(kept.record) << kept.refusal;
    JSONValuePtr record = parse(*kept.record);
    // listed counts the entries of members::all and is compared with the members found in the
    // three sections, so together with the per-member check the record holds the listed members
    // and no others.
    size_t listed = 0;
    for (const members::member* m : members::all) {
        EXPECT_TRUE(kept_member(record, *m)) << m->section << " " << m->name;
        ++listed;
    }
    size_t kept_members = 0;
    for (const char* section : {members::kHardware, members::kSystem, members::kPlayer})
        kept_members += record->objectMember(section)->objectMembers().size();
    EXPECT_EQ(listed, kept_members);
    // The sample's hidden updates are kept only as the count 2.
    EXPECT_EQ(2, record->objectMember("vl")->objectMember("auh")->getInteger());
    // The string "vel_porter" must not appear anywhere in the kept text.
    EXPECT_EQ(std::string::npos, kept.record->find("vel_porter"));
    // The sample's record fits within the record limit.
    EXPECT_LE(kept.record->size(), server_limits::max_statistics_record_bytes);
}

}  // namespace

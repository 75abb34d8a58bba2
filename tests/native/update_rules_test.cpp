// The update notifier's portable rules: wire formats, compression, what an answer
// must hold, the hidden-updates reconciliation, the summary line and the schedule.
#include <gtest/gtest.h>

#include <functional>

#include "protocol/json_parser.h"
#include "protocol/json_writer.h"
#include "protocol/raw_deflate.h"
#include "protocol/transport_formats.h"
#include "protocol/update_answer_rules.h"
#include "protocol/update_request_document.h"
#include "upkeep/checking/check_schedule.h"
#include "upkeep/checking/hidden_updates.h"

namespace {

// Returns the message of any std::exception the call throws, or "" when it returns normally; tests
// compare exact message text.
std::string error_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Parses by explicit length; a parse error propagates out of the test.
JSONValuePtr parse(const std::string& text) { return JSONParse(text.data(), text.size()); }

}  // namespace

TEST(TransportFormats, SignatureBase64) {
    // Each case gives the text, whether it decodes, and the bytes expected when it does; the
    // standard alphabet is used and only one or two "=" at the very end of a length that is a
    // multiple of four are accepted.
    const struct {
        const char* text;
        bool valid;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"", true, {}},          {"AAEC", true, {0, 1, 2}}, {"/+9A", true, {0xFF, 0xEF, 0x40}}, {"AAE=", true, {0, 1}},
        {"AA==", true, {0}},     {"AAE", false, {}},  // three characters: not a multiple of 4
        {"AA=A", false, {}},                          // something after the first "="
        {"A===", false, {}},                          // more than two "="
        {"AA-_", false, {}},                          // URL-safe alphabet is not standard Base64
        {"AA E", false, {}},                          // no blanks
        {"AA==AAAA", false, {}},                      // padding in the middle
    };
    for (const auto& c : cases) {
        auto decoded = decode_signature_base64(c.text);
        EXPECT_EQ(c.valid, decoded.has_value()) << c.text;
        // Bytes are compared only for valid cases, since an invalid one yields no value.
        if (decoded && c.valid) EXPECT_EQ(c.bytes, *decoded) << c.text;
    }
}

TEST(RequestDocument, WrittenAsTheServerReadsIt) {
    JSONValuePtr statistics = JSONValue::newObject();
    statistics->objectSet("n", JSONValue::newInteger(3));
    // The expected texts write members in the order c, key, s, t, v, each component as an array of
    // three strings, the trigger as 1 for automatic and 2 for manual, and "v" as "1.1" in every
    // case.
    const struct {
        std::vector<installed_component> components;
        update_protocol::trigger trigger;
        JSONValuePtr statistics;
        const char* key;  // nullptr: none set yet
        const char* text;
    } cases[] = {
        {{}, update_protocol::trigger_automatic, nullptr, nullptr, R"({"c":[],"t":1,"v":"1.1"})"},
        {{{"vel_upkeep.dll", "Tendwell", "1"}, {"a\"b.dll", "", "2 [x]"}},
         update_protocol::trigger_manual,
         nullptr,
         "133",
         R"({"c":[["vel_upkeep.dll","Tendwell","1"],["a\"b.dll","","2 [x]"]],"key":"133","t":2,"v":"1.1"})"},
        {{{"x.dll", "X", "1.0"}},
         update_protocol::trigger_automatic,
         statistics,
         "7",
         R"({"c":[["x.dll","X","1.0"]],"key":"7","s":{"n":3},"t":1,"v":"1.1"})"},
    };
    for (const auto& c : cases) {
        JSONValuePtr document = update_request_document(c.components, c.trigger, c.statistics);
        // With no key set, the document has no "key" member at all, as the first case shows.
        if (c.key) set_request_key(*document, c.key);
        std::string text;
        // Output is compact; the quote inside "a\"b.dll" is escaped while the brackets in "2 [x]"
        // are kept as text.
        JSONWrite(*document, text);
        EXPECT_EQ(c.text, text);
    }
}

TEST(TransportFormats, ContentLengthReadsLeadingDigits) {
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {{"12", 12}, {"12abc", 12}, {"", 0}, {"abc", 0}, {"0007", 7}, {"4294967296", 0}, {" 5", 0}};
    for (const auto& c : cases) EXPECT_EQ(c.value, parse_content_length(c.text)) << c.text;
    // The 64-bit value is written in plain decimal, 0 included.
    EXPECT_EQ("133802688000000000", replay_key_text(133802688000000000ull));
    EXPECT_EQ("0", replay_key_text(0));
}

TEST(RawDeflate, RoundTripsAndGrowsTheOutputBuffer) {
    std::string text = "{\"c\":[[\"vel_upkeep.dll\",\"Tendwell\",\"1\"]],\"t\":2,\"v\":\"1.1\"}";
    std::vector<uint8_t> packed = raw_deflate(text);
    // The packed bytes inflate back to the exact text.
    EXPECT_EQ(text, raw_inflate(packed.data(), packed.size()));

    // Inflating to many times the compressed size makes the buffer double repeatedly.
    std::string large(100000, 'x');
    packed = raw_deflate(large);
    ASSERT_LT(packed.size() * 10, large.size());
    EXPECT_EQ(large, raw_inflate(packed.data(), packed.size()));

    // Bytes after the end of the deflate stream are ignored.
    packed = raw_deflate(text);
    packed.push_back(0xAB);
    packed.push_back(0xCD);
    EXPECT_EQ(text, raw_inflate(packed.data(), packed.size()));
}

TEST(RawDeflate, TruncatedOrForeignInputFailsInsteadOfGrowing) {
    std::string large(50000, 'y');
    std::vector<uint8_t> packed = raw_deflate(large);
    // Keeping 0 bytes, 1 byte, half or all but the last byte cuts the stream short; each must
    // throw rather than keep growing the buffer.
    for (size_t keep : {size_t{0}, size_t{1}, packed.size() / 2, packed.size() - 1}) {
        EXPECT_EQ("Decompressor failure.", error_of([&] { raw_inflate(packed.data(), keep); })) << keep;
    }
    const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ("Decompressor failure.", error_of([&] { raw_inflate(garbage, sizeof garbage); }));
    // The thrown type is the one named here, and since error_of caught it above, it derives from
    // std::exception.
    EXPECT_THROW(raw_inflate(garbage, sizeof garbage), vellora_io::exception_io);
}

TEST(AnswerRules, Version) {
    const struct {
        const char* version;
        const char* error;
    } cases[] = {
        {"1.1", ""},
        {"1.7", ""},
        {"01.99", ""},
        {"1", "Invalid version."},
        {"1.", "Invalid version."},
        {".1", "Invalid version."},
        {"1.0a", "Invalid version."},
        {" 1.1", "Invalid version."},
        {"1.1.1", "Invalid version."},
        {"0.9", "Invalid version - client too new?"},
        {"2.0", "Invalid version - client too old, update."},
    };
    // A version must be digits, one dot, digits; only major version 1 passes, with minors 1, 7 and
    // 99 and leading zeros accepted, while 0.9 is reported as a too-new client and 2.0 as a
    // too-old one.
    for (const auto& c : cases) {
        JSONValuePtr answer = parse(std::string("{\"version\":\"") + c.version + "\",\"updates\":[]}");
        EXPECT_EQ(c.error, error_of([&] { check_answer_version(*answer); })) << c.version;
    }
    // A missing version and a version given as a number fail with the parser's own messages.
    EXPECT_EQ("Object key not found.", error_of([&] { check_answer_version(*parse("{\"updates\":[]}")); }));
    EXPECT_EQ("Wrong value type.", error_of([&] { check_answer_version(*parse("{\"version\":1.1}")); }));
}

TEST(AnswerRules, UpdateEntries) {
    const std::string base = "\"fileName\":\"a.dll\",\"name\":\"A\",\"curVersion\":\"1.0\"";
    // An entry must be an object with state 0 to 3, fileName, name and curVersion; state 2 also
    // needs "version", and optional members such as author must be strings when present.
    const struct {
        std::string entry;
        const char* error;
    } cases[] = {
        {"{\"state\":2,\"version\":\"1.1\"," + base + "}", ""},
        {"{\"state\":1,\"version\":\"1.0\"," + base + "}", ""},
        {"{\"state\":3," + base + "}", ""},
        {"{\"state\":0," + base + ",\"details\":\"<p>x</p>\",\"author\":\"me\",\"versionDate\":\"2026\"}", ""},
        {"{\"state\":4,\"version\":\"1.1\"," + base + "}", "Invalid entry state."},
        {"{\"state\":-1," + base + "}", "Invalid entry state."},
        {"{\"state\":2," + base + "}", "Object key not found."},
        {"{\"state\":\"2\",\"version\":\"1.1\"," + base + "}", "Wrong value type."},
        {"{\"state\":0,\"fileName\":\"a.dll\",\"name\":\"A\"}", "Object key not found."},
        {"{\"state\":0," + base + ",\"author\":7}", "Wrong value type."},
        {"[]", "Wrong value type."},
    };
    for (const auto& c : cases) {
        // Each entry sits in a full answer with version 1.1, so only the entry rules are tested.
        JSONValuePtr answer = parse("{\"version\":\"1.1\",\"updates\":[" + c.entry + "]}");
        EXPECT_EQ(c.error, error_of([&] { check_answer_updates(*answer); })) << c.entry;
    }
}

TEST(AnswerRules, EntriesMustAnswerTheRequest) {
    // The request names a.dll 1.0, b.dll 2.0 and, twice, dup.dll 1.
    const std::string request =
        R"({"c":[["a.dll","A","1.0"],["b.dll","B","2.0"],["dup.dll","D","1"],["dup.dll","D","1"]],"key":"k"})";
    // Builds a state 0 entry for a file name and installed version; only these two take part in
    // the match.
    auto entry = [](const char* file, const char* version) {
        return std::string(R"({"state":0,"name":"N","fileName":")") + file + R"(","curVersion":")" + version + "\"}";
    };
    const std::string a = entry("a.dll", "1.0"), b = entry("b.dll", "2.0"), dup = entry("dup.dll", "1");
    const struct {
        std::string updates;
        const char* error;
    } cases[] = {
        {a + "," + b + "," + dup + "," + dup, ""},
        {b + "," + dup + "," + a + "," + dup, ""},  // any order
        {entry("A.DLL", "1.0") + "," + b + "," + dup + "," + dup,
         R"(Update entry 1 ("A.DLL" 1.0) is not a component of the request.)"},
        {a + "," + entry("b.dll", "2.0 ") + "," + dup + "," + dup,
         R"(Update entry 2 ("b.dll" 2.0 ) is not a component of the request.)"},
        {a + "," + b + "," + dup + "," + dup + "," + entry("extra.dll", "1"),
         R"(Update entry 5 ("extra.dll" 1) is not a component of the request.)"},
        {a + "," + a + "," + b + "," + dup + "," + dup, R"(Update entry 2 ("a.dll" 1.0) answers a component twice.)"},
        {a + "," + dup + "," + dup, R"(The answer has no entry for the component "b.dll" 2.0 of the request.)"},
        {a + "," + b + "," + dup, R"(The answer has no entry for the component "dup.dll" 1 of the request.)"},
        {"", R"(The answer has no entry for the component "a.dll" 1.0 of the request.)"},
    };
    // Matching is exact, so letter case and a trailing blank count; entries are numbered from 1; a
    // component named twice in the request needs two entries; an extra entry or a second answer to
    // one component is refused; and a missing component is reported for the first unanswered one
    // in request order.
    for (const auto& c : cases) {
        JSONValuePtr answer = parse(R"({"version":"1.1","updates":[)" + c.updates + "]}");
        EXPECT_EQ(c.error, error_of([&] { check_answer_matches_request(*answer, *parse(request)); })) << c.updates;
    }
    // A request without components is answered by an empty list only.
    JSONValuePtr empty_request = parse(R"({"c":[]})");
    // An empty request accepts only an empty list; this answer has no version member, so the check
    // does not read one.
    EXPECT_EQ("", error_of([&] { check_answer_matches_request(*parse(R"({"updates":[]})"), *empty_request); }));
    EXPECT_NE("", error_of([&] { check_answer_matches_request(*parse("{\"updates\":[" + a + "]}"), *empty_request); }));
}

TEST(AnswerRules, HiddenUpdatesFollowTheOfferedVersion) {
    JSONValuePtr answer = parse(
        "{\"updates\":["
        "{\"state\":2,\"fileName\":\"a.dll\",\"name\":\"A\",\"curVersion\":\"0.9\",\"version\":\"1.0\"},"
        "{\"state\":2,\"fileName\":\"b.dll\",\"name\":\"B\",\"curVersion\":\"2.0\",\"version\":\"2.1\"},"
        "{\"state\":1,\"fileName\":\"c.dll\",\"name\":\"C\",\"curVersion\":\"3\",\"version\":\"3\"}]}");
    JSONValuePtr updates = answer->objectMember("updates");
    // a.dll is hidden at 1.0 and still offered at 1.0, so it stays hidden; b.dll was hidden at 2.0
    // but 2.1 is now offered, and c.dll is up to date, so both are dropped: updated counts the 2
    // outdated entries, hidden the 1 still hidden, removed the 2 dropped.
    hidden_reconciliation r = reconcile_hidden_updates(*updates, {{"a.dll", "1.0"}, {"b.dll", "2.0"}, {"c.dll", "3"}});
    EXPECT_EQ(2u, r.updated);
    EXPECT_EQ(1u, r.hidden);
    EXPECT_EQ(2u, r.removed);
    // still_hidden holds only the entries kept, ready to replace the stored map.
    EXPECT_EQ((std::map<std::string, std::string>{{"a.dll", "1.0"}}), r.still_hidden);
    // "_hidden" is written into the answer itself, and objectMember with true yields nullptr for
    // an absent member.
    EXPECT_TRUE(updates->arrayItem(0)->objectMember("_hidden", true));
    EXPECT_FALSE(updates->arrayItem(1)->objectMember("_hidden", true));
    EXPECT_FALSE(updates->arrayItem(2)->objectMember("_hidden", true));
}

TEST(AnswerRules, SummaryLine) {
    const struct {
        size_t updated, hidden, removed;
        const char* line;
    } cases[] = {
        {2, 1, 1,
         "[Autoupdate] 2 updated component(s) found, 1 hidden. 1 hidden update(s) no longer offered were removed."},
        {3, 0, 0, "[Autoupdate] 3 updated component(s) found."},
        {2, 2, 0, "[Autoupdate] 2 updated component(s) found, all hidden."},
        {0, 0, 0, "[Autoupdate] No updated components were found."},
        {0, 0, 3, "[Autoupdate] No updated components were found. 3 hidden update(s) no longer offered were removed."},
    };
    // The line says "all hidden" when hidden equals a nonzero updated count, leaves out the hidden
    // part when it is 0, and adds the removed count only when it is nonzero.
    for (const auto& c : cases) EXPECT_EQ(c.line, check_summary_line(c.updated, c.hidden, c.removed));
}

TEST(CheckSchedule, AutomaticCheckDecision) {
    const uint64_t now = 134000000000000000ull;
    const struct {
        const char* what;
        int32_t interval;
        uint64_t last;
        bool due;
    } cases[] = {
        {"never", 0, 0, false},
        {"never, even long after", 0, now - 1000 * kFileTimeHour, false},
        {"no check yet", 24, 0, true},
        {"exactly a day", 24, now - 24 * kFileTimeHour, true},
        {"not quite a day", 24, now - 24 * kFileTimeHour + 1, false},
        {"a week, checked 8 days ago", 168, now - 192 * kFileTimeHour, true},
        {"last check in the future", 24, now + kFileTimeHour, true},
    };
    // Interval 0 never checks; last time 0 means no check yet and is due; otherwise a check is due
    // once the interval has fully passed, so exactly 24 hours is due and one unit less is not, and
    // a last check after now is due.
    for (const auto& c : cases) EXPECT_EQ(c.due, is_automatic_check_due(c.interval, c.last, now)) << c.what;
}

TEST(CheckSchedule, ModuleFolder) {
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\Program Files\\Vellora\\components\\vel_upkeep.dll", "C:\\Program Files\\Vellora\\components"},
        {"C:\\vel_upkeep.dll", "C:\\"},
        {"\\\\server\\share\\\\vel_upkeep.dll", "\\\\server\\share\\\\"},
        {"vel_upkeep.dll", ""},
    };
    // A name without a folder gives "", a file at a drive root keeps the root's backslash, and a
    // doubled backslash before the file name is kept whole.
    for (const auto& c : cases) EXPECT_EQ(c.folder, module_folder_of(c.path)) << c.path;
}

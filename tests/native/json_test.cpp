// The JSON model, writer and parser of the update protocol: which documents are read
// and to what, which are refused with which message, how values are written, the
// access errors, and reference counts shared across threads.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "protocol/json_document_builder.h"
#include "protocol/json_parser.h"
#include "protocol/json_value.h"
#include "protocol/json_writer.h"

using namespace std::string_literals;

namespace {

// Passes the whole std::string by pointer and length, so embedded zero bytes reach the parser;
// default options are the strict ones.
JSONValuePtr parse(const std::string& text, const JSONParseOptions& options = {}) {
    return JSONParse(text.data(), text.size(), options);
}

// JSONWrite appends, so a fresh string gives only the value's text.
std::string written(const JSONValue& value) {
    std::string out;
    JSONWrite(value, out);
    return out;
}

// The text the document is written as, or the parser's message.
std::string outcome(const std::string& text, const JSONParseOptions& options = {}) {
    // Only JSONParserException is caught; any other exception fails the test rather than turning
    // into an expected message. The "error: " prefix keeps a message apart from a written
    // document.
    try {
        return written(*parse(text, options));
    } catch (const JSONParserException& e) {
        return "error: "s + e.what();
    }
}

// The message of the JSONValueException that `access` throws.
std::string valueError(const std::function<void()>& access) {
    // Gives the message when access throws JSONValueException and "<no error>" when it returns, so
    // a missing throw shows up as a mismatched message.
    try {
        access();
    } catch (const JSONValueException& e) {
        return e.what();
    }
    return "<no error>";
}

// An object member holding arrays nested to the given depth; nested(2) is {"a":[[]]}, which has
// the root and two arrays, three containers open at the deepest point.
std::string nested(int arrays) { return "{\"a\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}"; }

// What the parser reports for every malformed text, including one nested too deep; only a
// non-object root and a duplicate key get messages of their own.
const std::string kSyntaxError = "error: Syntax error.";

}  // namespace

// Results are compared through the writer, so the expectations also carry its format: reals with
// seven decimals, and integers past 2147483647 quoted, as "3000000000" shows.
TEST(JSONParse, AcceptedDocumentsReadAsWritten) {
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"{}", "{}"},
        {" \t\r\n{ \r\n}\n \t", "{}"},
        {"{ \"a\" : 1 , \"b\" : [ 1 , 2 ] , \"c\" : { } }", "{\"a\":1,\"b\":[1,2],\"c\":{}}"},
        {"{\"a\":[[],{},[[]]]}", "{\"a\":[[],{},[[]]]}"},
        {"{\"a\":[true,false,null],\"b\":true}", "{\"a\":[true,false,null],\"b\":true}"},
        // Members come out in ascending name order.
        {"{\"b\":1,\"a\":2,\"ab\":3,\"B\":4}", "{\"B\":4,\"a\":2,\"ab\":3,\"b\":1}"},
        // Numbers: a point may end a number; only a fraction lets zero take an exponent.
        {"{\"a\":1.}", "{\"a\":1.0000000}"},
        {"{\"a\":1.e2}", "{\"a\":100.0000000}"},
        {"{\"a\":0.e1}", "{\"a\":0.0000000}"},
        {"{\"a\":0.}", "{\"a\":0.0000000}"},
        {"{\"a\":-0}", "{\"a\":0}"},
        {"{\"a\":-0.5}", "{\"a\":-0.5000000}"},
        {"{\"a\":1e2,\"b\":1E+2,\"c\":25e-1,\"d\":2.5E1}",
         "{\"a\":100.0000000,\"b\":100.0000000,\"c\":2.5000000,\"d\":25.0000000}"},
        {"{\"a\":10,\"b\":-1234567890}", "{\"a\":10,\"b\":-1234567890}"},
        {"{\"a\":3000000000}", "{\"a\":\"3000000000\"}"},
        {"{\"a\":1 ,\"b\":2\t}", "{\"a\":1,\"b\":2}"},
        // Strings: the escapes, \u in one to four bytes of UTF-8, raw bytes from 0x20 up.
        {"{\"a\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"}", "{\"a\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"}"},
        {"{\"a\":\"\\u0041\\u00e9\\u20AC\\ud83d\\ude00\\u002f\"}",
         "{\"a\":\"A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\\/\"}"},
        {"{\"a\":\"\\uDBFF\\uDFFF\"}", "{\"a\":\"\xF4\x8F\xBF\xBF\"}"},
        {"{\"\xC3\xA9\":\"\xFF\x7F x\"}", "{\"\xC3\xA9\":\"\xFF\x7F x\"}"},
        // \u0000 cuts strings and names.
        {"{\"a\":\"x\\u0000y\"}", "{\"a\":\"x\"}"},
        {"{\"a\\u0000b\":1}", "{\"a\":1}"},
    };
    // A failing case prints its input text.
    for (const auto& c : cases) EXPECT_EQ(c.written, outcome(c.text)) << c.text;
}

TEST(JSONParse, RejectedDocumentsGiveTheirMessage) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", kSyntaxError},
        {"  \r\n\t", kSyntaxError},
        {"[]", "error: Root is not an object."},
        {"[{}]", "error: Root is not an object."},
        {"\"a\"", kSyntaxError},
        {"1", kSyntaxError},
        {"{", kSyntaxError},
        {"{\"a\":1", kSyntaxError},
        {"{\"a\":1,}", kSyntaxError},
        {"{\"a\":[1,]}", kSyntaxError},
        {"{,}", kSyntaxError},
        {"{\"a\" 1}", kSyntaxError},
        {"{a:1}", kSyntaxError},
        {"{\"a\":1 \"b\":2}", kSyntaxError},
        {"{\"a\":[1}", kSyntaxError},
        {"{\"a\":{]}", kSyntaxError},
        {"{\"a\":1]", kSyntaxError},
        {"{\"a\":1,\"a\":2}", "error: Duplicate object key."},
        {"{\"a\":1,\"a\":[", "error: Duplicate object key."},
        {"{\"a\":1,\"a\\u0000b\":2}", "error: Duplicate object key."},
        // A number or literal reaches the document only with the next ",", "}" or "]".
        {"{\"a\":1,\"a\":2 x}", kSyntaxError},
        // Numbers.
        {"{\"a\":0e1}", kSyntaxError},
        {"{\"a\":01}", kSyntaxError},
        {"{\"a\":-}", kSyntaxError},
        {"{\"a\":-a}", kSyntaxError},
        {"{\"a\":.5}", kSyntaxError},
        {"{\"a\":+1}", kSyntaxError},
        {"{\"a\":1e}", kSyntaxError},
        {"{\"a\":1e+}", kSyntaxError},
        {"{\"a\":1.5.}", kSyntaxError},
        {"{\"a\":1x}", kSyntaxError},
        {"{\"a\":1\"\"}", kSyntaxError},
        // Literals are spelled exactly.
        {"{\"a\":tru}", kSyntaxError},
        {"{\"a\":True}", kSyntaxError},
        {"{\"a\":nul}", kSyntaxError},
        {"{\"a\":falsey}", kSyntaxError},
        // Raw control bytes in strings, and anywhere else.
        {"{\"a\":\"x\ty\"}", kSyntaxError},
        {"{\"a\":\"x\ny\"}", kSyntaxError},
        {"{\"a\":\"x\ry\"}", kSyntaxError},
        {"{\"a\":\"x\x01y\"}", kSyntaxError},
        {"{\"a\":\"x\x1Fy\"}", kSyntaxError},
        {"{\"a\":\"x\0y\"}"s, kSyntaxError},
        {"{\x01\"a\":1}", kSyntaxError},
        // Escapes.
        {"{\"a\":\"\\x\"}", kSyntaxError},
        {"{\"a\":\"\\U0041\"}", kSyntaxError},
        {"{\"a\":\"\\u12\"}", kSyntaxError},
        {"{\"a\":\"\\u12G4\"}", kSyntaxError},
        {"{\"a\":\"\\ud800\"}", kSyntaxError},
        {"{\"a\":\"\\ud800x\"}", kSyntaxError},
        {"{\"a\":\"\\ud800\\n\"}", kSyntaxError},
        {"{\"a\":\"\\ud800\\u0041\"}", kSyntaxError},
        {"{\"a\":\"\\ud800\\ud800\"}", kSyntaxError},
        {"{\"a\":\"\\udc00\"}", kSyntaxError},
        {"{\"a\":\"\\udfff\\ud800\"}", kSyntaxError},
        // No comments.
        {"{/**/}", kSyntaxError},
        {"{\"a\"://x\n1}", kSyntaxError},
        // Only space and white may follow the root.
        {"{}x", kSyntaxError},
        {"{},", kSyntaxError},
        {"{}{}", kSyntaxError},
        {"{}}", kSyntaxError},
        {"{}]", kSyntaxError},
        {"{}\0"s, kSyntaxError},
        {"{} /", kSyntaxError},
    };
    // A text that parsed would yield its written form instead of a message and fail the
    // comparison.
    for (const auto& c : cases) EXPECT_EQ(c.error, outcome(c.text)) << c.text;
}

TEST(JSONParse, AtMost126ContainersAreOpenAtOnce) {
    // The root object and 125 arrays; one more array is refused.
    EXPECT_EQ(nested(125), outcome(nested(125)));
    // nested(126) keeps 127 containers open at once, one past the limit.
    EXPECT_EQ(kSyntaxError, outcome(nested(126)));
    std::string objects;
    // 126 objects, each the only member "a" of the one around it, with 1 innermost: exactly the
    // limit, so accepted; wrapping it in one more object makes 127 and is refused.
    for (int i = 0; i < 126; ++i) objects += "{\"a\":";
    objects += "1" + std::string(126, '}');
    EXPECT_EQ(objects, outcome(objects));
    EXPECT_EQ(kSyntaxError, outcome("{\"a\":" + objects + "}"));
    // Closing containers frees their room.
    const std::string siblings = "{\"a\":[" + nested(123) + "," + nested(123) + "]}";
    EXPECT_EQ(siblings, outcome(siblings));
}

TEST(JSONParse, NumbersKeepTheirKindAndSaturateAtThe64BitLimits) {
    const struct {
        const char* number;
        int64_t value;
    } integers[] = {
        {"0", 0},
        {"-0", 0},
        {"2147483648", 2147483648LL},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", std::numeric_limits<int64_t>::max()},
        {"99999999999999999999999", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775807", -std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"-9223372036854775809", std::numeric_limits<int64_t>::min()},
        {"-123456789012345678901234567890", std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : integers) {
        // Without a point or exponent a number reads as Integer, clamped to the int64 range rather
        // than refused: 9223372036854775808 reads as 9223372036854775807.
        JSONValuePtr a = parse("{\"a\":"s + c.number + "}")->objectMember("a");
        ASSERT_EQ(JSONValue::Integer, a->kind()) << c.number;
        EXPECT_EQ(c.value, a->getInteger()) << c.number;
    }
    const struct {
        const char* number;
        double value;
    } reals[] = {
        {"1.", 1.0},          {"-1.5e3", -1500.0}, {"0.e1", 0.0},         {"1e0", 1.0},
        {"123.456", 123.456}, {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0.0},
    };
    for (const auto& c : reals) {
        // A point or exponent makes a Real even for a whole value, as 1e0 shows; magnitudes past
        // the double range read as plus or minus HUGE_VAL, and ones too small read as 0.0.
        JSONValuePtr a = parse("{\"a\":"s + c.number + "}")->objectMember("a");
        ASSERT_EQ(JSONValue::Real, a->kind()) << c.number;
        EXPECT_EQ(c.value, a->getReal()) << c.number;
    }
}

TEST(JSONParse, RealsReadTheSameUnderALocaleWithADecimalComma) {
    // Copied into a std::string because the pointer setlocale returns may be overwritten by the
    // next setlocale call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    double value = 0;
    // The old locale is restored on both paths before any expectation, so neither a throw nor a
    // failed check leaves later tests under the decimal comma; 1.25e1 must still read as 12.5.
    try {
        value = parse("{\"a\":1.25e1}")->objectMember("a")->getReal();
    } catch (...) {
        std::setlocale(LC_NUMERIC, previous.c_str());
        throw;
    }
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(12.5, value);
}

TEST(JSONParse, TokensOfAnyLengthCrossTheBufferSize) {
    // The token buffer starts at 3500 bytes: strings and numbers around and far past it.
    for (size_t length : {3499u, 3500u, 3501u, 7000u, 7001u, 100000u}) {
        std::string text(length, 'x');
        text[length / 2] = '"';  // escaped below, so one byte of text from two of input
        std::string escaped;
        for (char c : text) escaped += c == '"' ? "\\\""s : std::string(1, c);
        // A four-byte character at the end, from a surrogate pair.
        JSONValuePtr doc = parse("{\"a\":\"" + escaped + "\\ud83d\\ude00\",\"n\":1" + std::string(length, '0') + "}");
        EXPECT_EQ(text + "\xF0\x9F\x98\x80", doc->objectMember("a")->getString()) << length;
        EXPECT_EQ(std::numeric_limits<int64_t>::max(), doc->objectMember("n")->getInteger()) << length;
    }
}

TEST(JSONParse, RawControlBytesInStringsOnlyWhenAskedFor) {
    JSONParseOptions lenient;
    lenient.acceptRawControlBytes = true;
    const std::string text = "{\"a\":\"\t\n\r\x01\x0B\x1F\0.\"}"s;
    EXPECT_EQ(kSyntaxError, outcome(text));
    JSONValuePtr doc = parse(text, lenient);
    EXPECT_EQ("\t\n\r\x01\x0B\x1F", doc->objectMember("a")->getString());
    // Outside strings the lenient parser is as strict as the other.
    EXPECT_EQ(kSyntaxError, outcome("{\x01\"a\":1}", lenient));
    EXPECT_EQ(kSyntaxError, outcome("{\"a\":1\x0B}", lenient));
}

TEST(JSONParse, TheLenientParserReadsEveryStringTheWriterWrites) {
    // Every byte but zero, as a name and as a value: the update server must read
    // whatever the client writes.
    std::string all;
    for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
    JSONValuePtr request = JSONValue::newObject();
    // Passing c_str() keeps all 255 bytes because none of them is zero.
    request->objectSet(all.c_str(), JSONValue::newString(all));
    std::string text;
    JSONWrite(*request, text);
    // The writer leaves control bytes raw, so its text fails the strict parser but reads back once
    // acceptRawControlBytes is set.
    EXPECT_EQ(kSyntaxError, outcome(text));
    JSONParseOptions lenient;
    lenient.acceptRawControlBytes = true;
    JSONValuePtr read = parse(text, lenient);
    EXPECT_EQ(all, read->objectMember(all.c_str())->getString());
}

TEST(JSONParse, ReadsAnUpdateAnswer) {
    const std::string answer =
        "{\"key\":\"133497245290000000http:\\/\\/updates.example\\/au\",\"message\":\"Maintenance tonight.\","
        "\"updates\":[{\"curVersion\":\"1.0\",\"details\":\"<p>Faster &amp; "
        "smaller<\\/p>\\n<ul><li>One<\\/li><\\/ul>\","
        "\"fileName\":\"vel_porter.dll\",\"name\":\"Send to Device\",\"state\":2,\"version\":\"1.1.2\","
        "\"versionDate\":\"2007-11-28\"},"
        "{\"curVersion\":\"1\",\"fileName\":\"x.dll\",\"ignoreReason\":\"beta\",\"name\":\"X\",\"state\":3}],"
        "\"version\":\"1.1\"}";
    JSONValuePtr doc = parse(answer);
    // With false the member must be present and a string; with true an absent member also passes,
    // though a member of another kind still throws.
    doc->checkStringMember("version", false);
    doc->checkStringMember("message", true);
    EXPECT_EQ("1.1", doc->objectMember("version")->getString());
    JSONValuePtr updates = doc->objectMember("updates");
    ASSERT_EQ(2u, updates->arraySize());
    JSONValuePtr first = updates->arrayItem(0);
    EXPECT_EQ(2, first->objectMember("state")->getInteger());
    EXPECT_EQ("vel_porter.dll", first->objectMember("fileName")->getString());
    EXPECT_EQ("<p>Faster &amp; smaller</p>\n<ul><li>One</li></ul>", first->objectMember("details")->getString());
    // With true as second argument, objectMember gives nullptr for a missing name instead of
    // throwing.
    EXPECT_EQ(nullptr, updates->arrayItem(1)->objectMember("version", true));
    // The update list marks entries hidden and takes the mark away again.
    first->objectSet("_hidden", JSONValue::newBoolean(true));
    EXPECT_TRUE(first->objectMember("_hidden")->getBoolean());
    // objectRemove reports whether it removed anything: true the first time, false once the name
    // is gone.
    EXPECT_TRUE(first->objectRemove("_hidden"));
    EXPECT_FALSE(first->objectRemove("_hidden"));
    // Written and read again, the answer is the same text.
    EXPECT_EQ(answer, written(*parse(written(*doc))));
    EXPECT_EQ(answer, written(*doc));
}

TEST(JSONDocumentBuilder, RefusesTokensAfterTheRootIsClosed) {
    // Builds {"a":1} from events in parse order; once objectEnd closes the root, every kind of
    // event is refused with the same message.
    JSONDocumentBuilder builder;
    builder.objectStart();
    builder.key("a", 1);
    builder.integerValue(1);
    builder.objectEnd();
    const struct {
        const char* what;
        std::function<void()> event;
    } events[] = {
        {"object start", [&] { builder.objectStart(); }}, {"array start", [&] { builder.arrayStart(); }},
        {"object end", [&] { builder.objectEnd(); }},     {"key", [&] { builder.key("b", 1); }},
        {"value", [&] { builder.nullValue(); }},
    };
    for (const auto& e : events) {
        try {
            e.event();
            ADD_FAILURE() << e.what << " was taken";
        } catch (const JSONParserException& error) {
            EXPECT_STREQ("Got token after end of data.", error.what()) << e.what;
        }
    }
    // Refused events leave the finished root as it was.
    EXPECT_EQ("{\"a\":1}", written(*builder.root()));
}

TEST(JSONWrite, WritesEachKindCompactly) {
    // Helpers building containers from literal lists; members are set in list order but written in
    // name order.
    auto object = [](std::initializer_list<std::pair<const char*, JSONValuePtr>> members) {
        JSONValuePtr o = JSONValue::newObject();
        for (const auto& [name, value] : members) o->objectSet(name, value);
        return o;
    };
    auto array = [](std::initializer_list<JSONValuePtr> items) {
        JSONValuePtr a = JSONValue::newArray();
        for (const auto& item : items) a->arrayAppend(item);
        return a;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        JSONValuePtr value;
        std::string text;
    } cases[] = {
        {JSONValue::newNull(), "null"},
        {JSONValue::newBoolean(true), "true"},
        {JSONValue::newBoolean(false), "false"},
        // Integers beyond +-2147483647 travel as strings.
        {JSONValue::newInteger(0), "0"},
        {JSONValue::newInteger(-7), "-7"},
        {JSONValue::newInteger(2147483647), "2147483647"},
        {JSONValue::newInteger(-2147483647), "-2147483647"},
        {JSONValue::newInteger(2147483648LL), "\"2147483648\""},
        {JSONValue::newInteger(-2147483648LL), "\"-2147483648\""},
        {JSONValue::newInteger(3000000000LL), "\"3000000000\""},
        {JSONValue::newInteger(std::numeric_limits<int64_t>::max()), "\"9223372036854775807\""},
        {JSONValue::newInteger(std::numeric_limits<int64_t>::min()), "\"-9223372036854775808\""},
        // Reals: seven decimals, rounded half up on the magnitude.
        {JSONValue::newReal(1.5), "1.5000000"},
        {JSONValue::newReal(0.25), "0.2500000"},
        {JSONValue::newReal(0), "0.0000000"},
        {JSONValue::newReal(-2), "-2.0000000"},
        {JSONValue::newReal(-0.25), "-0.2500000"},
        {JSONValue::newReal(1e-7), "0.0000001"},
        {JSONValue::newReal(-1e-7), "-0.0000001"},
        {JSONValue::newReal(0.00000004), "0.0000000"},
        {JSONValue::newReal(0.00000006), "0.0000001"},
        {JSONValue::newReal(1.99999996), "2.0000000"},
        {JSONValue::newReal(-1.99999994), "-1.9999999"},
        {JSONValue::newReal(123.456789012), "123.4567890"},
        {JSONValue::newReal(12345678.9), "12345678.9000000"},
        // Scaled to an odd whole number past 2^52, where adding 0.5 in floating point
        // would round up to the next even one.
        {JSONValue::newReal(450359962.7370497), "450359962.7370497"},
        // Nothing rounds to a negative zero.
        {JSONValue::newReal(-0.0), "0.0000000"},
        {JSONValue::newReal(-0.00000004), "0.0000000"},
        // Beyond the 64-bit range of the scaled value: saturated; NaN as zero.
        {JSONValue::newReal(1e11), "100000000000.0000000"},
        {JSONValue::newReal(1e300), "922337203685.4775807"},
        {JSONValue::newReal(-inf), "-922337203685.4775807"},
        {JSONValue::newReal(std::numeric_limits<double>::quiet_NaN()), "0.0000000"},
        // Strings: short escapes only; other bytes as they are.
        {JSONValue::newString("\"\\/\b\t\n\f\r"), "\"\\\"\\\\\\/\\b\\t\\n\\f\\r\""},
        {JSONValue::newString("line\nbreak"), "\"line\\nbreak\""},
        {JSONValue::newString("\x01\x0B\x1F\x7F\xC3\xA9\xFF"), "\"\x01\x0B\x1F\x7F\xC3\xA9\xFF\""},
        {JSONValue::newString("a\0b", 3), "\"a\""},
        {JSONValue::newString("a\0b"s), "\"a\""},
        {JSONValue::newString(""), "\"\""},
        {JSONValue::newString(nullptr), "\"\""},
        // Containers; members in ascending unsigned byte order of their names.
        {JSONValue::newArray(), "[]"},
        {JSONValue::newObject(), "{}"},
        {object({{"b", JSONValue::newInteger(1)}, {"a", array({JSONValue::newBoolean(true), JSONValue::newNull()})}}),
         "{\"a\":[true,null],\"b\":1}"},
        {object({{"\xC3\xA9", JSONValue::newInteger(5)},
                 {"ab", JSONValue::newInteger(4)},
                 {"a", JSONValue::newInteger(3)},
                 {"B", JSONValue::newInteger(2)},
                 {"", JSONValue::newInteger(1)}}),
         "{\"\":1,\"B\":2,\"a\":3,\"ab\":4,\"\xC3\xA9\":5}"},
        {object({{"a/\"", JSONValue::newInteger(1)}}), "{\"a\\/\\\"\":1}"},
        {array({array({}), object({}), JSONValue::newReal(0.5)}), "[[],{},0.5000000]"},
    };
    // Reals are scaled by 10^7 to a whole number and printed with the point seven digits from the
    // end: 1e300 saturates at 9223372036854775807, giving 922337203685.4775807; 1.99999996 scales
    // to 19999999.6 and rounds up to 20000000, while -1.99999994 scales to a magnitude of
    // 19999999.4 and rounds down.
    for (const auto& c : cases) EXPECT_EQ(c.text, written(*c.value)) << c.text;
}

TEST(JSONWrite, AppendsAndReplacesMembers) {
    JSONValuePtr object = JSONValue::newObject();
    object->objectSet("a", JSONValue::newInteger(1));
    // The second objectSet on "a" replaces the integer, leaving one member; the "text:" prefix
    // shows JSONWrite appends.
    object->objectSet("a", JSONValue::newString("two"));
    std::string out = "text:";
    JSONWrite(*object, out);
    EXPECT_EQ("text:{\"a\":\"two\"}", out);
}

TEST(JSONWrite, WrittenRealsReadBackToTheSameText) {
    // Each value needs more than seven decimals, so writing it rounds; the rounded text, say
    // 0.3333333 for 1.0/3, must parse to a real that writes to the same characters, so one pass of
    // rounding is stable.
    for (double x : {0.1, -0.1, 1.0 / 3, -2.0 / 3, 1e-8, 5e-8, 42.00000005, 1234567.8901234, -98765.4321, 1e8 + 0.1}) {
        JSONValuePtr object = JSONValue::newObject();
        object->objectSet("x", JSONValue::newReal(x));
        const std::string first = written(*object);
        EXPECT_EQ(first, written(*parse(first))) << x;
    }
}

TEST(JSONValue, WrongAccessesThrowTheirMessages) {
    const std::string wrongType = "Wrong value type.";
    const std::string outOfBounds = "Array index out of bounds.";
    const std::string notFound = "Object key not found.";
    JSONValuePtr array = JSONValue::newArray();
    array->arrayAppend(JSONValue::newInteger(1));
    JSONValuePtr object = JSONValue::newObject();
    object->objectSet("n", JSONValue::newInteger(1));
    object->objectSet("s", JSONValue::newString("x"));
    JSONValuePtr real = JSONValue::newReal(1);
    JSONValuePtr integer = JSONValue::newInteger(1);
    const struct {
        const char* what;
        std::function<void()> access;
        // Held by reference to the three message strings above, which outlive the case list.
        const std::string& message;
    } cases[] = {
        {"integer of a real", [&] { real->getInteger(); }, wrongType},
        {"real of an integer", [&] { integer->getReal(); }, wrongType},
        {"boolean of null", [] { JSONValue::newNull()->getBoolean(); }, wrongType},
        {"string of an integer", [&] { integer->getString(); }, wrongType},
        {"integer of a string", [] { JSONValue::newString("1")->getInteger(); }, wrongType},
        {"size of an object", [&] { object->arraySize(); }, wrongType},
        {"item of an object", [&] { object->arrayItem(0); }, wrongType},
        {"append to an object", [&] { object->arrayAppend(JSONValue::newNull()); }, wrongType},
        {"item past the end", [&] { array->arrayItem(1); }, outOfBounds},
        {"item of an empty array", [] { JSONValue::newArray()->arrayItem(0); }, outOfBounds},
        {"member of an array", [&] { array->objectMember("n", true); }, wrongType},
        {"set in an array", [&] { array->objectSet("n", JSONValue::newNull()); }, wrongType},
        {"remove from an array", [&] { array->objectRemove("n"); }, wrongType},
        {"walk an array", [&] { array->objectMembers(); }, wrongType},
        {"string check in an array", [&] { array->checkStringMember("s", true); }, wrongType},
        {"required member absent", [&] { object->objectMember("x"); }, notFound},
        {"required string absent", [&] { object->checkStringMember("x", false); }, notFound},
        {"string check of an integer", [&] { object->checkStringMember("n", true); }, wrongType},
        {"required string of an integer", [&] { object->checkStringMember("n", false); }, wrongType},
    };
    // Each wrong access must throw JSONValueException with exactly its message: a kind mismatch,
    // an index past the end, or a required name that is absent.
    for (const auto& c : cases) EXPECT_EQ(c.message, valueError(c.access)) << c.what;

    // What passes.
    EXPECT_EQ(nullptr, object->objectMember("x", true));
    EXPECT_NO_THROW(object->checkStringMember("x", true));
    EXPECT_NO_THROW(object->checkStringMember("s", false));
    EXPECT_EQ(1, array->arrayItem(0)->getInteger());
    // Both exception classes are std::exceptions, and neither is the other.
    EXPECT_THROW(real->getInteger(), std::exception);
    EXPECT_THROW(JSONParse("[]", 2), std::exception);
    // The inner catch takes only the other exception class, so EXPECT_THROW sees the exception
    // only when it does not derive from that class.
    EXPECT_THROW(
        try { real->getInteger(); } catch (const JSONParserException&){}, JSONValueException);
    EXPECT_THROW(
        try { JSONParse("[]", 2); } catch (const JSONValueException&){}, JSONParserException);
}

TEST(JSONValue, NullReferencesAreNotStored) {
    JSONValuePtr array = JSONValue::newArray();
    JSONValuePtr object = JSONValue::newObject();
    // A null reference is refused with exception_invalid_params, and the writes below show neither
    // container kept anything.
    EXPECT_THROW(array->arrayAppend(nullptr), exception_invalid_params);
    EXPECT_THROW(object->objectSet("a", nullptr), exception_invalid_params);
    EXPECT_EQ("[]", written(*array));
    EXPECT_EQ("{}", written(*object));
}

TEST(JSONValuePtr, SharesTheValueUntilTheLastReferenceGoes) {
    // Run under AddressSanitizer: an early release shows as a use after free, a lost
    // one as a leak at exit.
    JSONValuePtr held = JSONValue::newString("shared");
    {
        JSONValuePtr copy = held;
        JSONValuePtr moved = std::move(copy);
        EXPECT_FALSE(copy);  // NOLINT(bugprone-use-after-move): a moved-from reference is empty
        EXPECT_EQ(held, moved);
        JSONValuePtr& alias = moved;
        moved = alias;  // self-assignment keeps the value
        // Copying back and forth ends with all three references sharing held's value; leaving the
        // block then drops two of them without freeing it.
        moved = held;
        copy = moved;
    }
    EXPECT_EQ("shared", held->getString());
    // A value held only inside a container lives as long as the container.
    JSONValuePtr array = JSONValue::newArray();
    // After the call the temporary string's only reference is the one inside the array.
    array->arrayAppend(JSONValue::newString("inside"));
    EXPECT_EQ("inside", array->arrayItem(0)->getString());
    // Dropping held leaves "shared" with no references, so it must be freed once and only once.
    held.reset();
    EXPECT_FALSE(held);
}

TEST(JSONValuePtr, CountsAreInterlockedAcrossThreads) {
    // Two threads add and release references to the same values as fast as they can;
    // a count that lost an update frees a value early (AddressSanitizer) or never
    // (LeakSanitizer at exit).
    JSONValuePtr document = parse("{\"updates\":[{\"name\":\"a\"},{\"name\":\"b\"}]}");
    // entry is referenced both from inside the document and from here, and both threads copy it.
    JSONValuePtr entry = document->objectMember("updates")->arrayItem(0);
    auto churn = [&] {
        for (int i = 0; i < 200000; ++i) {
            // Each pass adds and drops references to entry and to document, so both counts change
            // from two threads at once.
            JSONValuePtr copy = entry;
            JSONValuePtr another = copy;
            copy = document;
        }
    };
    std::thread first(churn);
    std::thread second(churn);
    first.join();
    second.join();
    // Once the document's own reference goes, entry must still hold its object alive through its
    // separate reference.
    document.reset();
    EXPECT_EQ("a", entry->objectMember("name")->getString());
}

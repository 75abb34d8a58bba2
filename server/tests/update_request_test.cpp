// The one-pass request reader against the reading it replaced
// (support/request_reading_check.h): the same refusal, or the same content, for tricky
// texts and for every text one edit away from a valid request.
#include <gtest/gtest.h>

#include "server/server_limits.h"
#include "support/request_reading_check.h"

namespace {

// Built by appending, because a zero byte inside a C string literal would end the text when it is
// turned into a std::string.
std::string with_zero(const std::string& before, const std::string& after) {
    return before + std::string(1, '\0') + after;
}

// The members of a minimal valid request after c, closing the object. Cases put a c member, or a
// broken prefix, in front of it.
const std::string tail = R"("key":"1","t":1,"v":"1.1"})";

// Each text must give equal results from former_reading and one_pass_reading. For accepted texts
// that means the same content; for refused texts, the same refusal.
TEST(UpdateRequest, OnePassReadsAndRefusesAsTheParsedDocumentDid) {
    const std::string long_text(server_limits::max_component_text_bytes + 1, 'x');
    std::string too_many = "{\"c\":[";
    // max_components + 1 components, the first of them malformed and the rest holding a number.
    // This fixes which refusal is reported when both the count and the shape are wrong.
    for (size_t i = 0; i <= server_limits::max_components; ++i) too_many += i ? ",[\"a\",\"b\",1]" : "[\"a\"]";
    too_many += "]," + tail;

    // Several texts are wrong in more than one member, or wrong in both grammar and schema. These
    // pin down which error each reading reports first.
    const std::string texts[] = {
        // Accepted, with every kind of text and member.
        R"({"c":[["a.dll","A","1"],["B.DLL","b \u00e9 \ud83d\ude00","2 [x]"]],"key":"133790000000000000","t":2,"v":"1.25"})",
        "{\"c\":[[\"raw\x01\x1f\tbytes\",\"n\",\"\"]]," + tail,
        " \t\r\n{\"c\":[]," + tail + " \n",
        R"({"v":"1.1","t":1,"key":"5","c":[["a","b","c"]],"s":{"hw":{"mon":2},"cust":{}},"later":{"x":[1,2.5,true,null,{"y":"z"}]}})",
        R"({"c":[["a","b","c"]],"s":{},"zz":[[[]]],"key":"18446744073709551615","t":1,"v":"1.1"})",
        // Texts end at a zero byte, names too.
        with_zero("{\"c\":[[\"a", "b\",\"n\",\"v\"]],") + tail,
        R"({"c":[["\u0000)" + long_text + R"(","n","v"]],)" + tail,
        R"({"c":[],"key":"12\u00003","t":1,"v":"1.1\u0000x"})",
        R"({"c":[],"key":"1","t":1,"v":"1.1","v\u0000x":"1.1"})",
        R"({"c":[],"key":"1","t":1,"v\u0000":"1.1"})",
        // Not JSON, or not a document the parser takes.
        "",
        "hello",
        "[]",
        "[{}]",
        "\"x\"",
        "1",
        "{",
        "{}",
        "{} x",
        "{}{}",
        "{\"c\":[]," + tail + "}",
        "{\"c\":[],}",
        R"({"a":1,"a"})",
        R"({"a":1,"a":2)",
        R"({"a":1,"a":2})",
        R"({"a":1,"a":[)",
        R"({"a":{"b":1,"b":2},"c":[)",
        R"({"c":[,"a":{"b":1,"b":2})",
        "{\"c\":[]," + tail.substr(0, tail.size() - 1),
        R"({"c":[],"key":"1","key":"2","t":1,"v":"1.1"})",
        R"({"c":[],"key":"1","s":{"hw":{"a":1,"a":1}},"t":1,"v":"1.1"})",
        R"({"c":[{"a":1,"a":2}],"key":"1","t":1,"v":"1.1"})",
        R"({"c":[["a",{"b":[],"b":{}},"c"]],"key":"1","t":1,"v":"1.1"})",
        R"({"c":{"x":1,"x":2},"key":"1","t":1,"v":"1.1"})",
        R"({"later":[{"x":1},{"x":1,"x":1}],"c":[],"key":"1","t":1,"v":"1.1"})",
        R"({"c":[],"key":"1","t":1,"v":"1.1","s":)" + std::string(130, '[') + std::string(130, ']') + "}",
        R"({"c":[],"key":"1","t":1,"v":"1.1","s":")" + std::string("\x01") + "\"}",
        // The members, checked in order.
        R"({"c":[],"key":"1","t":1})",
        R"({"key":1,"t":3})",
        R"({"c":[],"key":"1","t":1,"v":1.1})",
        R"({"c":[],"key":"1","t":1,"v":"2.0"})",
        R"({"c":[],"key":"1","t":1,"v":"1."})",
        R"({"c":[],"key":"1","t":1,"v":"1.1a"})",
        R"({"c":[],"key":"1","t":1,"v":"1.00000000000000000"})",
        R"({"key":"1","t":1,"v":"1.1"})",
        R"({"c":null,"key":"1","t":1,"v":"1.1"})",
        R"({"c":"abc","key":"1","t":1,"v":"1.1"})",
        R"({"c":{},"key":"1","t":1,"v":"1.1"})",
        R"({"c":[["a","b"]],)" + tail,
        R"({"c":[["a","b","c","d"]],)" + tail,
        R"({"c":[["a","b",1]],)" + tail,
        R"({"c":["a"],)" + tail,
        R"({"c":[null],)" + tail,
        R"({"c":[[]],)" + tail,
        R"({"c":[["a","b",["c"]]],)" + tail,
        R"({"c":[["a","b","c"],["d","e"],[1,2,3]],)" + tail,
        R"({"c":[["a","b","c"],[1,"e","f"],["g"]],)" + tail,
        R"({"c":[[")" + long_text + R"(","b","c"]],)" + tail,
        R"({"c":[["a","b",")" + long_text + R"("]],)" + tail,
        R"({"c":[[")" + long_text + R"(",1,"c"]],)" + tail,
        R"({"c":[[1,")" + long_text + R"(","c"]],)" + tail,
        R"({"c":[[")" + long_text + R"(","b","c","d"]],)" + tail,
        too_many,
        R"({"c":[],"key":"1","v":"1.1"})",
        R"({"c":[],"key":"1","t":3,"v":"1.1"})",
        R"({"c":[],"key":"1","t":"1","v":"1.1"})",
        R"({"c":[],"key":"1","t":1.0,"v":"1.1"})",
        R"({"c":[],"key":"1","t":1e0,"v":"1.1"})",
        R"({"c":[],"key":"1","t":-0,"v":"1.1"})",
        R"({"c":[],"key":"1","t":true,"v":"1.1"})",
        R"({"c":[],"key":"1","t":[1],"v":"1.1"})",
        R"({"c":[],"key":"1","t":99999999999999999999999,"v":"1.1"})",
        R"({"c":[],"t":1,"v":"1.1"})",
        R"({"c":[],"key":1,"t":1,"v":"1.1"})",
        R"({"c":[],"key":"","t":1,"v":"1.1"})",
        R"({"c":[],"key":"12a","t":1,"v":"1.1"})",
        R"({"c":[],"key":"123456789012345678901","t":1,"v":"1.1"})",
        R"({"c":[],"key":{},"t":1,"v":"1.1"})",
        R"({"c":[],"key":"1","s":[],"t":1,"v":"1.1"})",
        R"({"c":[],"key":"1","s":null,"t":1,"v":"1.1"})",
        R"({"c":[],"key":"1","s":"x","t":1,"v":"1.1"})",
        R"({"c":[],"key":"1","s":1,"t":1,"v":"1.1"})",
        R"({"c":[[1]],"key":"x","s":[],"t":0,"v":"0"})",
        R"({"c":[[1]],"key":"x","s":[],"t":0,"v":"1.1"})",
        R"({"c":[[1]],"key":"x","s":[],"t":1,"v":"1.1"})",
        R"({"c":[],"key":"x","s":[],"t":1,"v":"1.1"})",
    };
    // The text is printed on failure, so a disagreeing case is easy to find.
    for (const std::string& text : texts) EXPECT_EQ(former_reading(text), one_pass_reading(text)) << text;
}

// Every text one edit away from a valid request with statistics and an unknown
// member: cut short, a byte left out, a byte replaced by one that matters to the
// grammar or the schema.
TEST(UpdateRequest, OnePassAgreesOnEveryTextOneEditAway) {
    // A valid text that touches most of the grammar: an escape in a name, an unknown member with
    // nested arrays and objects, statistics, and every required member. Each single edit therefore
    // lands in a different state of the reader.
    const std::string valid =
        R"({"c":[["a.dll","A\n","1.0"],["b","B","2"]],"key":"42","later":{"q":[1,{"r":2}]},"s":{"hw":{"mon":2}},"t":1,"v":"1.1"})";
    // The starting text must itself be accepted, or the edits would only ever compare refusals.
    ASSERT_EQ(200, one_pass_reading(valid).status);
    // Nineteen replacement bytes: quotes, escapes, separators, brackets, digits, letters, a dot, a
    // minus sign, a zero byte and a control byte. The zero byte is appended separately, because a
    // literal would end at it.
    const std::string replacements = std::string("\"\\,:{}[]0 1xtn.-e") + std::string(1, '\0') + "\x01";
    size_t compared = 0;
    // i reaches valid.size(), so the cut-short texts run from empty to the whole text. Deletion
    // and replacement apply only where a byte exists.
    for (size_t i = 0; i <= valid.size(); ++i) {
        std::vector<std::string> edits = {valid.substr(0, i)};
        if (i < valid.size()) {
            edits.push_back(valid.substr(0, i) + valid.substr(i + 1));
            for (char r : replacements) edits.push_back(valid.substr(0, i) + r + valid.substr(i + 1));
        }
        for (const std::string& text : edits) {
            EXPECT_EQ(former_reading(text), one_pass_reading(text)) << text;
            ++compared;
        }
    }
    // The 117-byte text gives 118 cut-short texts, 117 deletions and 117 × 19 = 2,223
    // replacements, 2,458 in all. The bound fails if the text or the replacement list shrinks
    // badly.
    EXPECT_GT(compared, 2000u);
}

}  // namespace

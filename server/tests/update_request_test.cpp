// The one-pass request reader against the reading it replaced, kept here as the
// reference: the whole text parsed into a document by the protocol's parser, then the
// members checked one by one. For every text both must refuse with the same status and
// reason, or read the same key, trigger, components and statistics.
#include <gtest/gtest.h>

#include <array>

#include "protocol/ascii_digits.h"
#include "protocol/json_parser.h"
#include "protocol/json_writer.h"
#include "server/request_refusal.h"
#include "server/server_limits.h"
#include "server/update_request.h"

namespace {

struct outcome {
    int status = 200;
    std::string reason;
    std::string key;
    int64_t trigger = 0;
    std::vector<std::array<std::string, 3>> components;
    std::string statistics;  // written compactly; empty when absent
};

bool operator==(const outcome& a, const outcome& b) {
    return a.status == b.status && a.reason == b.reason && a.key == b.key && a.trigger == b.trigger &&
           a.components == b.components && a.statistics == b.statistics;
}

std::ostream& operator<<(std::ostream& out, const outcome& o) {
    out << o.status << " " << o.reason << " key=" << o.key << " t=" << o.trigger << " s=" << o.statistics << " c=";
    for (const auto& c : o.components) out << "[" << c[0] << "|" << c[1] << "|" << c[2] << "]";
    return out;
}

// --- The reference: the reading before the one-pass reader, unchanged in substance.

[[noreturn]] void refuse(const std::string& reason) { throw request_refusal(http_status::bad_request, reason); }

const std::string& required_string(const JSONValue& root, const char* name) {
    JSONValuePtr value = root.objectMember(name, true);
    if (!value) refuse(std::string("\"") + name + "\" is missing");
    if (value->kind() != JSONValue::String) refuse(std::string("\"") + name + "\" is not a string");
    return value->getString();
}

outcome reference_read(const std::string& text) {
    outcome o;
    try {
        JSONParseOptions options;
        options.acceptRawControlBytes = true;
        JSONValuePtr root;
        try {
            root = JSONParse(text.data(), text.size(), options);
        } catch (const JSONParserException& e) {
            refuse(std::string("the request is not valid JSON: ") + e.what());
        }
        std::string_view version(required_string(*root, "v"));
        if (!(version.size() <= server_limits::max_protocol_version_bytes && version.substr(0, 2) == "1." &&
              all_digits(version.substr(2))))
            refuse("\"v\" is not a 1.x protocol version");

        JSONValuePtr list = root->objectMember("c", true);
        if (!list) refuse("\"c\" is missing");
        if (list->kind() != JSONValue::Array) refuse("\"c\" is not an array");
        if (list->arraySize() > server_limits::max_components)
            throw request_refusal(413, "more than " + std::to_string(server_limits::max_components) + " components");
        for (size_t i = 0; i < list->arraySize(); ++i) {
            JSONValuePtr triple = list->arrayItem(i);
            std::string number = "component " + std::to_string(i + 1);
            if (triple->kind() != JSONValue::Array || triple->arraySize() != 3)
                refuse(number + " is not an array of three strings");
            std::array<std::string, 3> texts;
            for (size_t k = 0; k < 3; ++k) {
                JSONValuePtr item = triple->arrayItem(k);
                if (item->kind() != JSONValue::String) refuse(number + " holds a value that is not a string");
                if (item->getString().size() > server_limits::max_component_text_bytes)
                    throw request_refusal(413, number + " holds a text longer than " +
                                                   std::to_string(server_limits::max_component_text_bytes) + " bytes");
                texts[k] = item->getString();
            }
            o.components.push_back(texts);
        }

        JSONValuePtr trigger = root->objectMember("t", true);
        if (!trigger) refuse("\"t\" is missing");
        if (trigger->kind() != JSONValue::Integer || (trigger->getInteger() != 1 && trigger->getInteger() != 2))
            refuse("\"t\" is not 1 or 2");
        o.trigger = trigger->getInteger();

        const std::string& key = required_string(*root, "key");
        if (key.empty() || key.size() > server_limits::max_key_digits || !all_digits(key))
            refuse("\"key\" is not a string of 1 to " + std::to_string(server_limits::max_key_digits) +
                   " decimal digits");
        o.key = key;

        JSONValuePtr statistics = root->objectMember("s", true);
        if (statistics && statistics->kind() != JSONValue::Object) refuse("\"s\" is not an object");
        if (statistics) JSONWrite(*statistics, o.statistics);
    } catch (const request_refusal& refusal) {
        outcome refused;
        refused.status = refusal.status();
        refused.reason = refusal.what();
        return refused;
    }
    return o;
}

// --- The reader under test, in the same terms.

outcome one_pass_read(const std::string& text) {
    outcome o;
    try {
        update_request request = read_update_request(text);
        o.key = request.key;
        o.trigger = request.trigger;
        for (const requested_component& c : request.components)
            o.components.push_back({std::string(c.file_name), std::string(c.name), std::string(c.version)});
        if (request.statistics) JSONWrite(*request.statistics, o.statistics);
    } catch (const request_refusal& refusal) {
        o.status = refusal.status();
        o.reason = refusal.what();
    }
    return o;
}

std::string with_zero(const std::string& before, const std::string& after) {
    return before + std::string(1, '\0') + after;
}

const std::string tail = R"("key":"1","t":1,"v":"1.1"})";

TEST(UpdateRequest, OnePassReadsAndRefusesAsTheParsedDocumentDid) {
    const std::string long_text(server_limits::max_component_text_bytes + 1, 'x');
    std::string too_many = "{\"c\":[";
    for (size_t i = 0; i <= server_limits::max_components; ++i) too_many += i ? ",[\"a\",\"b\",1]" : "[\"a\"]";
    too_many += "]," + tail;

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
    for (const std::string& text : texts) EXPECT_EQ(reference_read(text), one_pass_read(text)) << text;
}

// Every text one edit away from a valid request with statistics and an unknown
// member: cut short, a byte left out, a byte replaced by one that matters to the
// grammar or the schema.
TEST(UpdateRequest, OnePassAgreesOnEveryTextOneEditAway) {
    const std::string valid =
        R"({"c":[["a.dll","A\n","1.0"],["b","B","2"]],"key":"42","later":{"q":[1,{"r":2}]},"s":{"hw":{"mon":2}},"t":1,"v":"1.1"})";
    ASSERT_EQ(200, one_pass_read(valid).status);
    const std::string replacements = std::string("\"\\,:{}[]0 1xtn.-e") + std::string(1, '\0') + "\x01";
    size_t compared = 0;
    for (size_t i = 0; i <= valid.size(); ++i) {
        std::vector<std::string> edits = {valid.substr(0, i)};
        if (i < valid.size()) {
            edits.push_back(valid.substr(0, i) + valid.substr(i + 1));
            for (char r : replacements) edits.push_back(valid.substr(0, i) + r + valid.substr(i + 1));
        }
        for (const std::string& text : edits) {
            EXPECT_EQ(reference_read(text), one_pass_read(text)) << text;
            ++compared;
        }
    }
    EXPECT_GT(compared, 2000u);
}

}  // namespace

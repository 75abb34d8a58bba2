// One update check through answer_update_field: what the server refuses, and what it
// answers for each kind of component.
#include <gtest/gtest.h>

#include "server/exchange/update_exchange.h"
#include "server/server_limits.h"
#include "support/answer_check.h"
#include "support/client_request.h"
#include "support/sample_catalogue.h"
#include "support/test_keys.h"

namespace {

// Builds the catalogue index once, on first use, and shares it with every test in this file, so
// all exchanges run against the same sample catalogue.
const catalogue_index& sample_index() {
    static const catalogue_index index(sample_catalogue());
    return index;
}

// Runs one update check with the development signer and the default test settings. The field must
// be in wire form, the compressed text client_field produces.
exchange_result exchange(const std::string& field) {
    return answer_update_field(field, sample_index(), dev_signer(), test_settings());
}

// Wraps request text, as a client writes it, into the wire field, so cases can be written as plain
// JSON.
exchange_result exchange_text(const std::string& request_text) { return exchange(client_field(request_text)); }

// A well-formed request with one component and the 18-digit key "133790000000000000". That key
// comes back in the answer with the public URL appended.
std::string valid_request_text() {
    return client_request_text(*client_request_document({{"a.dll", "A", "1"}}, "133790000000000000", 1));
}

TEST(UpdateExchange, MalformedRequestsAreRefusedWithTheirStatus) {
    // One byte past the per-text limit. It is used below both as a file name and as a version, to
    // show each text of a component is checked.
    const std::string long_text(server_limits::max_component_text_bytes + 1, 'x');
    std::string many_components = "{\"c\":[";
    // i runs from 0 through max_components inclusive, so the list holds exactly one component too
    // many. A comma goes before every item but the first.
    for (size_t i = 0; i <= server_limits::max_components; ++i)
        many_components += i ? ",[\"a\",\"b\",\"c\"]" : "[\"a\",\"b\",\"c\"]";
    many_components += "],\"key\":\"1\",\"t\":1,\"v\":\"1.1\"}";
    // 130 nested arrays go past the parser's depth limit. The case expects 400, not 413, so deep
    // nesting counts as malformed text rather than as size.
    std::string deep =
        "{\"c\":[],\"key\":\"1\",\"t\":1,\"v\":\"1.1\",\"s\":" + std::string(130, '[') + std::string(130, ']') + "}";

    // Each case changes one thing in an otherwise valid document. The last four exceed a size
    // limit and expect 413; all others are malformed and expect 400. The key must be digits only,
    // at most 20 of them; t must be an integer, and 3 is refused; v must be "1." followed by
    // digits and nothing else.
    const struct {
        const char* what;
        std::string text;
        int status;
    } cases[] = {
        {"not JSON", "hello", 400},
        {"root is an array", "[]", 400},
        {"trailing comma", "{\"c\":[],\"key\":\"1\",\"t\":1,\"v\":\"1.1\",}", 400},
        {"duplicate member", "{\"c\":[],\"key\":\"1\",\"key\":\"2\",\"t\":1,\"v\":\"1.1\"}", 400},
        {"nesting beyond the parser's limit", deep, 400},
        {"no v", "{\"c\":[],\"key\":\"1\",\"t\":1}", 400},
        {"v not a string", "{\"c\":[],\"key\":\"1\",\"t\":1,\"v\":1.1}", 400},
        {"v of major version 2", "{\"c\":[],\"key\":\"1\",\"t\":1,\"v\":\"2.0\"}", 400},
        {"v without minor", "{\"c\":[],\"key\":\"1\",\"t\":1,\"v\":\"1.\"}", 400},
        {"v with a suffix", "{\"c\":[],\"key\":\"1\",\"t\":1,\"v\":\"1.1a\"}", 400},
        {"no c", "{\"key\":\"1\",\"t\":1,\"v\":\"1.1\"}", 400},
        {"c an object", "{\"c\":{},\"key\":\"1\",\"t\":1,\"v\":\"1.1\"}", 400},
        {"component of two strings", "{\"c\":[[\"a\",\"b\"]],\"key\":\"1\",\"t\":1,\"v\":\"1.1\"}", 400},
        {"component of four strings", "{\"c\":[[\"a\",\"b\",\"c\",\"d\"]],\"key\":\"1\",\"t\":1,\"v\":\"1.1\"}", 400},
        {"component with a number", "{\"c\":[[\"a\",\"b\",1]],\"key\":\"1\",\"t\":1,\"v\":\"1.1\"}", 400},
        {"component a string", "{\"c\":[\"a\"],\"key\":\"1\",\"t\":1,\"v\":\"1.1\"}", 400},
        {"no t", "{\"c\":[],\"key\":\"1\",\"v\":\"1.1\"}", 400},
        {"t 3", "{\"c\":[],\"key\":\"1\",\"t\":3,\"v\":\"1.1\"}", 400},
        {"t a string", "{\"c\":[],\"key\":\"1\",\"t\":\"1\",\"v\":\"1.1\"}", 400},
        {"t a real", "{\"c\":[],\"key\":\"1\",\"t\":1.0,\"v\":\"1.1\"}", 400},
        {"no key", "{\"c\":[],\"t\":1,\"v\":\"1.1\"}", 400},
        {"key a number", "{\"c\":[],\"key\":1,\"t\":1,\"v\":\"1.1\"}", 400},
        {"key empty", "{\"c\":[],\"key\":\"\",\"t\":1,\"v\":\"1.1\"}", 400},
        {"key with a letter", "{\"c\":[],\"key\":\"12a\",\"t\":1,\"v\":\"1.1\"}", 400},
        {"key of 21 digits", "{\"c\":[],\"key\":\"123456789012345678901\",\"t\":1,\"v\":\"1.1\"}", 400},
        {"s an array", "{\"c\":[],\"key\":\"1\",\"s\":[],\"t\":1,\"v\":\"1.1\"}", 400},
        {"too many components", many_components, 413},
        {"file name too long", "{\"c\":[[\"" + long_text + "\",\"b\",\"c\"]],\"key\":\"1\",\"t\":1,\"v\":\"1.1\"}",
         413},
        {"version too long", "{\"c\":[[\"a\",\"b\",\"" + long_text + "\"]],\"key\":\"1\",\"t\":1,\"v\":\"1.1\"}", 413},
        {"text beyond the inflation limit", std::string(server_limits::max_inflated_bytes + 1, ' '), 413},
    };
    // Every refusal, whatever its status, must carry a non-empty reason and no signature.
    for (const auto& c : cases) {
        exchange_result result = exchange_text(c.text);
        EXPECT_EQ(c.status, result.status) << c.what << ": " << result.reason;
        EXPECT_FALSE(result.reason.empty()) << c.what;
        EXPECT_FALSE(result.signature) << c.what;
    }
}

// Only a field holding exactly one complete raw deflate stream is read. Nothing, plain JSON, half
// a stream, or a stream followed by one zero byte all get 400, while the same field untouched gets
// 200, so the refusals come from the framing alone.
TEST(UpdateExchange, FieldsThatAreNotOneDeflateStreamAreRefused) {
    std::string field = client_field(valid_request_text());
    const struct {
        const char* what;
        std::string field;
    } cases[] = {
        {"empty", ""},
        {"uncompressed JSON", valid_request_text()},
        {"truncated", field.substr(0, field.size() / 2)},
        {"trailing bytes", field + std::string(1, '\0')},
    };
    for (const auto& c : cases) EXPECT_EQ(400, exchange(c.field).status) << c.what;
    EXPECT_EQ(200, exchange(field).status);
}

TEST(UpdateExchange, AcceptsEverythingTheClientCanWrite) {
    // Statistics, an empty version, a control byte the writer leaves raw, non-ASCII
    // text, a later 1.x protocol with a member this server does not know.
    JSONValuePtr statistics = JSONValue::newObject();
    statistics->objectSet("cpu", JSONValue::newString("x86"));
    statistics->objectSet("ram", JSONValue::newReal(15.5));
    std::string odd_name = std::string("Odd\x01") + "\x1f name \xc3\xa9\x7f";
    // The key "18446744073709551615" has 20 digits, the most a key may have. The first component
    // has an empty version, and the second a version with a bracketed build note.
    JSONValuePtr document = client_request_document(
        {{"odd.dll", odd_name, ""}, {"VEL_PORTER.DLL", "Send to Device", "1.1.2 [Nov 28 2007 - 10:13:31]"}},
        "18446744073709551615", 2, statistics);
    // Changed after the client built the document: a later minor version and an extra array member
    // must both be read without refusal.
    document->objectSet("v", JSONValue::newString("1.25"));
    document->objectSet("future", JSONValue::newArray());
    std::string text = client_request_text(*document);
    ASSERT_NE(std::string::npos, text.find('\x01')) << "the writer must leave the byte raw for this test";

    exchange_result result = exchange_text(text);
    ASSERT_EQ(200, result.status) << result.reason;
    // result.components counts the request's components; both of these must survive reading.
    EXPECT_EQ(2u, result.components);
    // The client's strict parser must read the answer, with the name byte for byte.
    JSONValuePtr answer = open_answer(result.body);
    // Entries come back in request order, so item 0 is odd.dll. Its name must equal what was sent,
    // control bytes included, which means the answer's writer and the client's parser round-trip
    // them.
    JSONValuePtr odd = answer->objectMember("updates")->arrayItem(0);
    EXPECT_EQ(odd_name, odd->objectMember("name")->getString());
    EXPECT_EQ("", odd->objectMember("curVersion")->getString());
    // The second entry's state follows from the sample catalogue's entry for VEL_PORTER.DLL and
    // from comparing versions without the bracketed build note.
    EXPECT_EQ(2, answer->objectMember("updates")->arrayItem(1)->objectMember("state")->getInteger());
}

// Exactly max_components components pass, one of them with all three texts at exactly
// max_component_text_bytes. Both limits are inclusive, matching the refusals one past them.
TEST(UpdateExchange, LimitsThemselvesAreAccepted) {
    const std::string longest(server_limits::max_component_text_bytes, 'v');
    std::vector<installed_component> components = numbered_components(server_limits::max_components - 1);
    components.push_back({longest, longest, longest});
    exchange_result result =
        exchange_text(client_request_text(*client_request_document(components, "12345678901234567890", 1)));
    EXPECT_EQ(200, result.status) << result.reason;
    EXPECT_EQ(server_limits::max_components, result.components);
}

TEST(UpdateExchange, AnswerIsSignedCompressedAndEchoesTheKeyWithTheUrl) {
    exchange_result result = exchange_text(valid_request_text());
    ASSERT_EQ(200, result.status);
    EXPECT_EQ("application/octet-stream", result.content_type);
    ASSERT_TRUE(result.signature);
    EXPECT_EQ(88u, result.signature->size());  // 64 bytes in Base64, no line break
    EXPECT_TRUE(signature_verifies(result.body, *result.signature, dev_public_key()));
    JSONValuePtr answer = open_answer(result.body);
    // The request key followed directly by test_public_url, as build_answer joins them.
    EXPECT_EQ(std::string("133790000000000000") + test_public_url, answer->objectMember("key")->getString());
    EXPECT_EQ("1.1", answer->objectMember("version")->getString());
    // The default test settings carry no message, so the answer must have no message member at
    // all.
    EXPECT_FALSE(answer->objectMember("message", true));
}

TEST(UpdateExchange, OperatorMessageIsSent) {
    exchange_settings settings = test_settings();
    // The settings are a copy, so this message applies to this call alone.
    settings.answer.message = "Maintenance on Sunday";
    exchange_result result =
        answer_update_field(client_field(valid_request_text()), sample_index(), dev_signer(), settings);
    ASSERT_EQ(200, result.status);
    EXPECT_EQ("Maintenance on Sunday", open_answer(result.body)->objectMember("message")->getString());
}

// Statistics are kept only for checks that are answered with no fault. Valid statistics become a
// stored record; refused statistics leave only a refusal reason. A refused request, or any test
// fault, yields no statistics at all.
TEST(UpdateExchange, AnsweredChecksCarryWhatToKeepOfTheirStatistics) {
    // Builds one wire field with a single component. Passing nullptr gives a request without
    // statistics, and the key defaults to the valid "5".
    auto request = [](const JSONValuePtr& statistics, const std::string& key = "5") {
        return client_field(client_request_text(*client_request_document({{"a.dll", "A", "1"}}, key, 1, statistics)));
    };
    JSONValuePtr valid = JSONValue::newObject();
    JSONValuePtr hardware = JSONValue::newObject();
    hardware->objectSet("mon", JSONValue::newInteger(2));
    valid->objectSet("hw", hardware);
    // A section name the statistics reader does not take. The check itself is still answered; only
    // the statistics are refused.
    JSONValuePtr unknown_section = JSONValue::newObject();
    unknown_section->objectSet("net", JSONValue::newObject());

    const struct {
        const char* what;
        std::string field;
        test_fault fault;
        int status;
        bool statistics;  // the result says what to keep of them
        const char* record;
    } cases[] = {
        {"with statistics", request(valid), test_fault::none, 200, true, R"({"hw":{"mon":2}})"},
        {"refused statistics, answered check", request(unknown_section), test_fault::none, 200, true, nullptr},
        {"without statistics", request(nullptr), test_fault::none, 200, false, nullptr},
        {"refused check", request(valid, "x"), test_fault::none, 400, false, nullptr},
        {"answer with a test fault", request(valid), test_fault::altered_body, 200, false, nullptr},
    };
    for (const auto& c : cases) {
        // Any fault other than none skips keeping statistics, so the altered_body case expects
        // none even though it answers 200.
        exchange_result result = answer_update_field(c.field, sample_index(), dev_signer(), test_settings(c.fault));
        EXPECT_EQ(c.status, result.status) << c.what;
        ASSERT_EQ(c.statistics, result.statistics.has_value()) << c.what;
        if (!result.statistics) continue;
        if (c.record) {
            // value_or gives a readable mismatch when the record was refused instead of kept.
            EXPECT_EQ(c.record, result.statistics->record.value_or("<refused>")) << c.what;
        } else {
            EXPECT_FALSE(result.statistics->record) << c.what;
            EXPECT_FALSE(result.statistics->refusal.empty()) << c.what;
        }
    }
}

}  // namespace

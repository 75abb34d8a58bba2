// Each test fault, served over loopback by a server with a strong key, breaks the answer
// exactly as it says and leaves the rest of it valid (both signatures included), so
// that the client's test sees that one fault only. The strong and entry faults are
// checked against the program too (strong_signature_process_test.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "support/answer_check.h"
#include "support/client_request.h"
#include "support/loopback_server.h"
#include "support/test_keys.h"

namespace {

const std::string request_key = "133790000000000042";
// The answer's key echoes the request key followed by the public URL; the key-without-url fault
// drops the URL.
const std::string expected_echo = request_key + "http://updates.tendwell.test/au";

std::string signature_of(const httplib::Response& r) { return r.get_header_value("X-VLRAAU-Signature"); }
std::string strong_signature_of(const httplib::Response& r) { return r.get_header_value("X-VLRAAU-Signature-ES256"); }

// An answer with a valid RSA signature, well-formed; answers the document.
JSONValuePtr rsa_verified_answer(const httplib::Response& r) {
    // These are EXPECTs, not ASSERTs, so a bad status or signature is reported and the document is
    // still opened and returned.
    EXPECT_EQ(200, r.status);
    EXPECT_TRUE(signature_verifies(r.body, signature_of(r), dev_public_key()));
    return open_answer(r.body);
}

// A signed, well-formed answer, checked as the client checks it; answers the document.
JSONValuePtr verified_answer(const httplib::Response& r) {
    // Both signatures are checked, the strong one first, as the client checks them.
    EXPECT_TRUE(strong_signature_verifies(r.body, strong_signature_of(r), dev_strong_public_key()));
    return rsa_verified_answer(r);
}

// The strong header holds 64 bytes that do not verify; the rest is as usual.
void strong_signature_broken(const httplib::Response& r) {
    // `value_or("")` makes a header that does not decode count as size 0, so the 64-byte
    // expectation fails instead of throwing.
    EXPECT_EQ(64u, decode_base64(strong_signature_of(r)).value_or("").size()) << strong_signature_of(r);
    EXPECT_FALSE(strong_signature_verifies(r.body, strong_signature_of(r), dev_strong_public_key()));
    // Only the strong signature is broken: the RSA signature and the echo must still be intact.
    EXPECT_EQ(expected_echo, rsa_verified_answer(r)->objectMember("key")->getString());
}

// The single entry's "fileName" and "curVersion".
std::pair<std::string, std::string> only_echo(const JSONValuePtr& answer) {
    JSONValuePtr updates = answer->objectMember("updates");
    EXPECT_EQ(1u, updates->arraySize());
    // After the failed expectation, this returns an empty pair rather than reading item 0 of an
    // empty array.
    if (updates->arraySize() < 1) return {};
    return {updates->arrayItem(0)->objectMember("fileName")->getString(),
            updates->arrayItem(0)->objectMember("curVersion")->getString()};
}

using fault_check = std::function<void(const httplib::Response&)>;

// The map is keyed by fault name and built once. `EachFaultDoesWhatItSays` requires an entry for
// every fault in `test_fault_list`.
const std::map<std::string, fault_check>& fault_checks() {
    static const std::map<std::string, fault_check> checks = {
        {"altered-body",
         [](const httplib::Response& r) {
             EXPECT_EQ(200, r.status);
             // The RSA header is full length, unlike the 3 characters of the short-signature
             // fault, so only the body has been changed.
             EXPECT_EQ(88u, signature_of(r).size());
             EXPECT_FALSE(signature_verifies(r.body, signature_of(r), dev_public_key()));
             // Exactly one byte differs from what was signed.
             size_t restoring_positions = 0;
             // The loop flips the low bit of each byte in turn and counts the positions where the
             // signature then verifies. Exactly one such position means the body differs from the
             // signed text in one byte, by that bit. This costs one verification per body byte.
             for (size_t i = 0; i < r.body.size(); ++i) {
                 std::string candidate = r.body;
                 candidate[i] ^= 0x01;
                 if (signature_verifies(candidate, signature_of(r), dev_public_key())) ++restoring_positions;
             }
             EXPECT_EQ(1u, restoring_positions);
         }},
        {"no-signature",
         [](const httplib::Response& r) {
             EXPECT_EQ(200, r.status);
             // The body is opened without any verification, since there is no header to check
             // against.
             EXPECT_FALSE(r.has_header("X-VLRAAU-Signature"));
             EXPECT_EQ(expected_echo, open_answer(r.body)->objectMember("key")->getString());
         }},
        {"short-signature",
         [](const httplib::Response& r) {
             EXPECT_EQ(200, r.status);
             EXPECT_EQ(3u, signature_of(r).size());
             EXPECT_EQ(expected_echo, open_answer(r.body)->objectMember("key")->getString());
         }},
        {"key-without-url",
         [](const httplib::Response& r) {
             // The key is the bare request key, with no URL appended.
             EXPECT_EQ(request_key, verified_answer(r)->objectMember("key")->getString());
         }},
        {"version-0.9",
         [](const httplib::Response& r) {
             JSONValuePtr answer = verified_answer(r);
             EXPECT_EQ("0.9", answer->objectMember("version")->getString());
             EXPECT_EQ(expected_echo, answer->objectMember("key")->getString());
         }},
        {"version-2.0",
         [](const httplib::Response& r) {
             JSONValuePtr answer = verified_answer(r);
             EXPECT_EQ("2.0", answer->objectMember("version")->getString());
             EXPECT_EQ(expected_echo, answer->objectMember("key")->getString());
         }},
        {"entry-state-4",
         [](const httplib::Response& r) {
             JSONValuePtr answer = verified_answer(r);
             JSONValuePtr updates = answer->objectMember("updates");
             ASSERT_EQ(2u, updates->arraySize());
             // The first entry is the real answer for vel_porter.dll. The fault appends a second
             // entry after it.
             EXPECT_EQ(2, updates->arrayItem(0)->objectMember("state")->getInteger());
             JSONValuePtr odd = updates->arrayItem(1);
             EXPECT_EQ(4, odd->objectMember("state")->getInteger());
             // Otherwise a complete entry: only the state is wrong.
             for (const char* name : {"fileName", "name", "curVersion", "version"})
                 EXPECT_EQ(JSONValue::String, odd->objectMember(name)->kind()) << name;
         }},
        {"http-500",
         [](const httplib::Response& r) {
             // The failure answer carries no RSA signature header.
             EXPECT_EQ(500, r.status);
             EXPECT_FALSE(r.has_header("X-VLRAAU-Signature"));
         }},
        {"message-not-text",
         [](const httplib::Response& r) {
             JSONValuePtr answer = verified_answer(r);
             EXPECT_EQ(JSONValue::Integer, answer->objectMember("message")->kind());
             EXPECT_EQ(42, answer->objectMember("message")->getInteger());
             EXPECT_EQ(expected_echo, answer->objectMember("key")->getString());
         }},
        {"inflate-padding",
         [](const httplib::Response& r) {
             JSONValuePtr answer = verified_answer(r);
             // The inflated text is more than ten times the compressed body, so the padding is
             // present and compresses well. The entry count shows that the rest of the answer is
             // unchanged.
             EXPECT_GT(inflate_answer(r.body).size(), 10 * r.body.size());
             EXPECT_EQ(expected_echo, answer->objectMember("key")->getString());
             EXPECT_EQ(1u, answer->objectMember("updates")->arraySize());
         }},
        {"strong-bad-signature", strong_signature_broken},
        {"strong-other-key", strong_signature_broken},
        {"strong-missing",
         [](const httplib::Response& r) {
             // The strong header is absent, while the RSA signature still verifies.
             EXPECT_FALSE(r.has_header("X-VLRAAU-Signature-ES256"));
             EXPECT_EQ(expected_echo, rsa_verified_answer(r)->objectMember("key")->getString());
         }},
        {"strong-malformed",
         [](const httplib::Response& r) {
             EXPECT_EQ("abc", strong_signature_of(r));
             EXPECT_EQ(expected_echo, rsa_verified_answer(r)->objectMember("key")->getString());
         }},
        {"entry-other-file",
         [](const httplib::Response& r) {
             // The echoed file name differs from the "vel_porter.dll" that was sent only by a
             // trailing "x".
             EXPECT_EQ(std::make_pair(std::string("vel_porter.dllx"), std::string("1.1.2")),
                       only_echo(verified_answer(r)));
         }},
        {"entry-other-version",
         [](const httplib::Response& r) {
             // The echoed version differs from the "1.1.2" that was sent by an added ".1".
             EXPECT_EQ(std::make_pair(std::string("vel_porter.dll"), std::string("1.1.2.1")),
                       only_echo(verified_answer(r)));
         }},
        {"entry-extra",
         [](const httplib::Response& r) {
             JSONValuePtr updates = verified_answer(r)->objectMember("updates");
             // ASSERT returns from this lambda, so `arrayItem(1)` is never read from a shorter
             // array.
             ASSERT_EQ(2u, updates->arraySize());
             EXPECT_EQ("vel_porter.dll", updates->arrayItem(0)->objectMember("fileName")->getString());
             EXPECT_EQ("extra_component.dll", updates->arrayItem(1)->objectMember("fileName")->getString());
             EXPECT_EQ(1, updates->arrayItem(1)->objectMember("state")->getInteger());
         }},
        {"entry-missing",
         [](const httplib::Response& r) {
             JSONValuePtr answer = verified_answer(r);
             // No entry is answered for the one component that was sent.
             EXPECT_EQ(0u, answer->objectMember("updates")->arraySize());
             EXPECT_EQ(expected_echo, answer->objectMember("key")->getString());
         }},
    };
    return checks;
}

// The settings of a server with a strong key, serving `fault`.
exchange_settings strong_settings(test_fault fault = test_fault::none) {
    exchange_settings settings = test_settings(fault);
    // The signer is a static that lives until the program exits, so a pointer to it never dangles.
    settings.strong = &dev_strong_signer();
    return settings;
}

TEST(TestFaults, EachFaultDoesWhatItSays) {
    // One request, with one known component at version 1.1.2, is built once and sent to every
    // fault's server.
    std::string body = client_multipart_body(client_field(client_request_text(
        *client_request_document({{"vel_porter.dll", "Send to Device", "1.1.2"}}, request_key, 2))));
    for (const test_fault_info& info : test_fault_list()) {
        SCOPED_TRACE(info.name);
        auto check = fault_checks().find(info.name);
        // This ASSERT ends the whole test, so adding a fault without a check fails here.
        ASSERT_NE(fault_checks().end(), check) << "no check for this fault";
        // Each fault gets a new server, so no fault's settings carry over to the next.
        loopback_server server(strong_settings(info.fault));
        httplib::Result result = server.post_body(body);
        ASSERT_TRUE(result);
        check->second(*result);
    }
}

TEST(TestFaults, FaultsLeaveMalformedRequestsRefused) {
    // Even with the http-500 fault on, a body that does not inflate gets 400, not 500: the refusal
    // comes before the fault.
    loopback_server server(test_settings(test_fault::http_500));
    httplib::Result result = server.post_body(client_multipart_body("not deflate"));
    ASSERT_TRUE(result);
    EXPECT_EQ(400, result->status);
}

TEST(TestFaults, WithoutAFaultTheSameRequestVerifies) {
    // This is the control case: the same request, served without a fault, verifies under both
    // signatures.
    loopback_server server(strong_settings());
    httplib::Result result = server.post_body(client_multipart_body(client_field(client_request_text(
        *client_request_document({{"vel_porter.dll", "Send to Device", "1.1.2"}}, request_key, 2)))));
    ASSERT_TRUE(result);
    EXPECT_EQ(expected_echo, verified_answer(*result)->objectMember("key")->getString());
}

}  // namespace

// The strong signature as a client meets it: the update-server program started with and
// without --strong-key, its answers' headers checked with OpenSSL, the test faults the
// client's tests use for the strong signature and for entries that do not match the
// request, and the refusals at start.
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <map>

#include "server/catalogue/catalogue_json.h"
#include "server/exchange/strong_signer.h"
#include "server/file_io.h"
#include "support/answer_check.h"
#include "support/client_request.h"
#include "support/sample_catalogue.h"
#include "support/server_process.h"
#include "support/test_keys.h"

namespace {

const char rsa_header[] = "X-VLRAAU-Signature";
const char strong_header[] = "X-VLRAAU-Signature-ES256";
const std::string request_key = "133790000000000042";
const std::string expected_echo = request_key + "http://updates.tendwell.test/au";

// Known and outdated, known and latest, unknown: one entry of each kind.
const std::vector<installed_component> requested = {
    {"vel_porter.dll", "Send to Device", "1.1.2"}, {"vel_upkeep.dll", "Tendwell", "1"}, {"other.dll", "Other", "2.0"}};

std::vector<std::string> with_strong_key(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"--strong-key", dev_key_path("strong-private.pem")});
    return arguments;
}

httplib::Result post_check(const server_process& server) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(10, 0);
    return client.Post(
        "/au",
        client_multipart_body(client_field(client_request_text(*client_request_document(requested, request_key, 2)))),
        client_content_type().c_str());
}

// The answer's document, after what every fault here leaves as it is: status 200, a
// valid RSA signature, the echoed key.
JSONValuePtr rsa_verified_answer(const httplib::Response& r) {
    EXPECT_EQ(200, r.status);
    EXPECT_TRUE(signature_verifies(r.body, r.get_header_value(rsa_header), dev_public_key()));
    JSONValuePtr answer = open_answer(r.body);
    EXPECT_EQ(expected_echo, answer->objectMember("key")->getString());
    return answer;
}

bool strong_verifies(const httplib::Response& r) {
    return r.has_header(strong_header) &&
           strong_signature_verifies(r.body, r.get_header_value(strong_header), dev_strong_public_key());
}

struct echoed {
    std::string file_name, current_version;
    bool operator==(const echoed& o) const { return file_name == o.file_name && current_version == o.current_version; }
};
std::ostream& operator<<(std::ostream& out, const echoed& e) { return out << e.file_name << " " << e.current_version; }

std::vector<echoed> echoes(const JSONValuePtr& answer) {
    std::vector<echoed> out;
    JSONValuePtr updates = answer->objectMember("updates");
    for (size_t i = 0; i < updates->arraySize(); ++i)
        out.push_back({updates->arrayItem(i)->objectMember("fileName")->getString(),
                       updates->arrayItem(i)->objectMember("curVersion")->getString()});
    return out;
}

std::vector<echoed> requested_echoes() {
    std::vector<echoed> out;
    for (const installed_component& c : requested) out.push_back({c.file_name, c.version});
    return out;
}

// Each bit of the 64 signature bytes flipped in turn: how many of those signatures verify.
size_t verifying_one_bit_away(const std::string& body, const std::string& header) {
    std::string raw = *decode_base64(header);
    size_t verifying = 0;
    for (size_t bit = 0; bit < raw.size() * 8; ++bit) {
        std::string changed = raw;
        changed[bit / 8] ^= static_cast<char>(1 << (bit % 8));
        if (strong_signature_verifies(body, base64_encode(changed), dev_strong_public_key())) ++verifying;
    }
    return verifying;
}

using fault_check = std::function<void(const httplib::Response&)>;

const std::map<std::string, fault_check>& fault_checks() {
    static const std::map<std::string, fault_check> checks = {
        {"strong-bad-signature",
         [](const httplib::Response& r) {
             EXPECT_EQ(requested_echoes(), echoes(rsa_verified_answer(r)));
             std::string header = r.get_header_value(strong_header);
             ASSERT_EQ(64u, decode_base64(header).value_or("").size()) << header;
             EXPECT_FALSE(strong_verifies(r));
             EXPECT_EQ(1u, verifying_one_bit_away(r.body, header)) << "not one bit away from a valid signature";
         }},
        {"strong-missing",
         [](const httplib::Response& r) {
             EXPECT_EQ(requested_echoes(), echoes(rsa_verified_answer(r)));
             EXPECT_FALSE(r.has_header(strong_header));
         }},
        {"strong-other-key",
         [](const httplib::Response& r) {
             EXPECT_EQ(requested_echoes(), echoes(rsa_verified_answer(r)));
             std::string header = r.get_header_value(strong_header);
             EXPECT_EQ(64u, decode_base64(header).value_or("").size()) << header;
             EXPECT_FALSE(strong_verifies(r));
             EXPECT_EQ(0u, verifying_one_bit_away(r.body, header));  // not a broken signature of the right key
         }},
        {"strong-malformed",
         [](const httplib::Response& r) {
             EXPECT_EQ(requested_echoes(), echoes(rsa_verified_answer(r)));
             EXPECT_EQ("abc", r.get_header_value(strong_header));
         }},
        {"entry-other-file",
         [](const httplib::Response& r) {
             std::vector<echoed> expected = requested_echoes();
             expected[0].file_name += "x";
             EXPECT_EQ(expected, echoes(rsa_verified_answer(r)));
             EXPECT_TRUE(strong_verifies(r));
         }},
        {"entry-other-version",
         [](const httplib::Response& r) {
             std::vector<echoed> expected = requested_echoes();
             expected[0].current_version += ".1";
             EXPECT_EQ(expected, echoes(rsa_verified_answer(r)));
             EXPECT_TRUE(strong_verifies(r));
         }},
        {"entry-extra",
         [](const httplib::Response& r) {
             JSONValuePtr answer = rsa_verified_answer(r);
             std::vector<echoed> expected = requested_echoes();
             expected.push_back({"extra_component.dll", "1.0"});
             EXPECT_EQ(expected, echoes(answer));
             // Otherwise a valid entry: state 1 with a version, as the catalogue's latest.
             JSONValuePtr extra = answer->objectMember("updates")->arrayItem(3);
             EXPECT_EQ(1, extra->objectMember("state")->getInteger());
             EXPECT_EQ("1.0", extra->objectMember("version")->getString());
             EXPECT_EQ(JSONValue::String, extra->objectMember("name")->kind());
             EXPECT_TRUE(strong_verifies(r));
         }},
        {"entry-missing",
         [](const httplib::Response& r) {
             std::vector<echoed> expected = requested_echoes();
             expected.pop_back();
             EXPECT_EQ(expected, echoes(rsa_verified_answer(r)));
             EXPECT_TRUE(strong_verifies(r));
         }},
    };
    return checks;
}

const std::string sample_json = catalogue_to_json(sample_catalogue());

TEST(StrongSignature, ServerWithAStrongKeySignsEveryAnswerWithBoth) {
    server_process server(sample_json, with_strong_key());
    EXPECT_TRUE(server.wait_for_log("strong signature"));
    for (int i = 0; i < 3; ++i) {
        httplib::Result result = post_check(server);
        ASSERT_TRUE(result);
        EXPECT_EQ(requested_echoes(), echoes(rsa_verified_answer(*result)));
        EXPECT_TRUE(strong_verifies(*result)) << result->get_header_value(strong_header);
    }
}

TEST(StrongSignature, ServerWithoutAStrongKeySendsNoStrongHeader) {
    server_process server(sample_json);
    httplib::Result result = post_check(server);
    ASSERT_TRUE(result);
    EXPECT_EQ(requested_echoes(), echoes(rsa_verified_answer(*result)));
    EXPECT_FALSE(result->has_header(strong_header));
}

TEST(StrongSignature, EachFaultDoesWhatItSaysInTheProgram) {
    for (const auto& [name, check] : fault_checks()) {
        SCOPED_TRACE(name);
        server_process server(sample_json, with_strong_key({"--test-fault", name}));
        httplib::Result result = post_check(server);
        ASSERT_TRUE(result);
        check(*result);
    }
}

TEST(StrongSignature, ProgramRefusesAWrongStrongKeyAndAStrongFaultWithoutOne) {
    temporary_folder folder;
    const std::vector<std::string> serve = {"serve",
                                            "--db",
                                            folder.file("c.db"),
                                            "--key",
                                            dev_key_path("private.pem"),
                                            "--public-url",
                                            "http://updates.tendwell.test/au",
                                            "--port",
                                            "0"};
    struct refusal {
        std::vector<std::string> extra;
        int exit_code;
        const char* says;
    };
    const std::vector<refusal> table = {
        {{"--strong-key", dev_key_path("private.pem")}, 1, "not an EC key"},
        {{"--strong-key", dev_key_path("strong-public.pem")}, 1, "no key in PEM form"},
        {{"--strong-key", folder.file("missing.pem")}, 1, "missing.pem"},
        {{"--strong-key"}, 2, "--strong-key needs a value"},
        {{"--test-fault", "strong-missing"}, 2, "strong-missing breaks the strong signature: it needs --strong-key"},
        {{"--test-fault", "strong-malformed"}, 2, "needs --strong-key"},
    };
    for (const refusal& r : table) {
        std::vector<std::string> arguments = serve;
        arguments.insert(arguments.end(), r.extra.begin(), r.extra.end());
        std::string output = folder.file("output.txt");
        std::remove(output.c_str());
        EXPECT_EQ(r.exit_code, run_update_server(arguments, output)) << r.extra.back();
        EXPECT_NE(std::string::npos, read_file(output).find(r.says)) << read_file(output);
    }
}

}  // namespace

// update-server as an operator runs it: its commands, its log, its signals, and a
// compressed bomb posted to the running program.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <sstream>

#include "protocol/json_parser.h"
#include "server/catalogue/catalogue_json.h"
#include "server/command_line.h"
#include "server/exchange/public_key_blob.h"
#include "server/exchange/rsa_keys.h"
#include "server/exchange/strong_keys.h"
#include "server/file_io.h"
#include "support/answer_check.h"
#include "support/client_request.h"
#include "support/sample_catalogue.h"
#include "support/server_process.h"
#include "support/test_keys.h"
#include "tests/support/deflated_zeros.h"

namespace {

// The sample catalogue is serialized once, and every server in this file starts from it.
const std::string sample_json = catalogue_to_json(sample_catalogue());

// Posts `body` to /au on the loopback address at the running program's port. The 30-second read
// timeout lets a slow refusal still arrive. The returned Result is empty if no answer comes back.
httplib::Result post(const server_process& server, const std::string& body) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(30, 0);
    return client.Post("/au", body, client_content_type().c_str());
}

// Builds a multipart check for one component at version 1.1.2. SighupReloadsTheCatalogue shows
// that the sample catalogue offers 1.1.3 for it.
std::string porter_check_body() {
    return client_multipart_body(client_field(
        client_request_text(*client_request_document({{"vel_porter.dll", "Send to Device", "1.1.2"}}, "77", 1))));
}

// The bomb is 200 MiB of zeros once inflated. A refusal that kept peak memory low shows that
// inflation stops at its limit instead of filling a buffer first.
TEST(ServerProcess, CompressedBombIsRefusedWithoutLargeMemory) {
    server_process server(sample_json);
    // 200 MiB of zeros in about 200 KiB: within the body limit, far over the inflation limit.
    std::string bomb = client_multipart_body(deflated_zeros(size_t(200) << 20));
    // This is the test's premise. If the compressed body were larger, a 413 could come from the
    // body size alone, and the test would prove nothing about the inflation limit.
    ASSERT_LT(bomb.size(), size_t(256) * 1024);
    ASSERT_EQ(200, post(server, porter_check_body())->status);  // warm up: workers and buffers exist
    long before = server.peak_memory_kib();
    ASSERT_GT(before, 0);
    httplib::Result result = post(server, bomb);
    ASSERT_TRUE(result);
    // 413 is Payload Too Large. The body is streamed into the failure message so that an
    // unexpected answer can be read.
    EXPECT_EQ(413, result->status) << result->body;
    // The limit is 32 * 1024 KiB = 32 MiB, against the 200 MiB that a full inflation would need.
    EXPECT_LT(server.peak_memory_kib() - before, 32 * 1024) << "peak memory grew by more than 32 MiB";
    // After the refusal, the same process still answers a normal check.
    EXPECT_EQ(200, post(server, porter_check_body())->status);
}

// Every log line must parse as one JSON object with a time. Each line is either an event record or
// a request record with the request fields.
TEST(ServerProcess, LogIsOneJsonObjectPerLine) {
    server_process server(sample_json);
    ASSERT_EQ(200, post(server, porter_check_body())->status);
    httplib::Client client("127.0.0.1", server.port());
    ASSERT_TRUE(client.Get("/%0a%22%01\xff"));  // a path that would break a naive log line
    // Stopping first means the whole log is written before it is read. Exit status 0 is required.
    ASSERT_EQ(0, server.signal_and_wait(SIGTERM));

    std::istringstream lines(server.log());
    std::string line;
    size_t requests = 0;
    while (std::getline(lines, line)) {
        JSONValuePtr record = JSONParse(line.data(), line.size());  // throws for anything but one object
        ASSERT_TRUE(record->objectMember("time", true)) << line;
        // Records without a status are events such as "stopped". They need only `time` and
        // `event`.
        if (!record->objectMember("status", true)) {
            EXPECT_TRUE(record->objectMember("event", true)) << line;
            continue;
        }
        ++requests;
        for (const char* name : {"peer", "method", "path", "components", "duration_ms"})
            EXPECT_TRUE(record->objectMember(name, true)) << name << " in " << line;
        int64_t status = record->objectMember("status")->getInteger();
        // The check answers 200 for its one component. The odd GET must be a 404 with the reason
        // "no such path".
        if (status == 200) {
            EXPECT_EQ(1, record->objectMember("components")->getInteger());
        } else {
            EXPECT_EQ(404, status);
            EXPECT_EQ("no such path", record->objectMember("reason")->getString());
        }
    }
    // Exactly two request records: the check and the odd GET. This also shows that the odd path
    // did not split into extra lines.
    EXPECT_EQ(2u, requests);
}

// Each signal gets a fresh server, so the second case does not depend on the first having stopped.
TEST(ServerProcess, StopsGracefullyOnSigtermAndSigint) {
    for (int signal : {SIGTERM, SIGINT}) {
        server_process server(sample_json);
        ASSERT_EQ(200, post(server, porter_check_body())->status);
        EXPECT_EQ(0, server.signal_and_wait(signal)) << signal;
        // A graceful stop is seen as exit 0 plus the "stopped" event in the log.
        EXPECT_NE(std::string::npos, server.log().find("\"event\":\"stopped\"")) << server.log();
    }
}

TEST(ServerProcess, SighupReloadsTheCatalogue) {
    server_process server(sample_json);
    // Sends the check and returns the version in the first offered update. It dereferences the
    // result without checking, so it relies on the post succeeding.
    auto offered_version = [&] {
        httplib::Result result = post(server, porter_check_body());
        return open_answer(result->body)->objectMember("updates")->arrayItem(0)->objectMember("version")->getString();
    };
    EXPECT_EQ("1.1.3", offered_version());

    // Only the first entry changes, to 1.2.0. A separate run of the program's import command then
    // writes it into the same database the server uses.
    std::vector<catalogue_entry> newer = sample_catalogue();
    newer[0].version = "1.2.0";
    replace_file(server.folder().file("newer.json"), catalogue_to_json(newer));
    ASSERT_EQ(0, run_update_server({"catalogue", "import", "--db", server.folder().file("catalogue.db"), "--from",
                                    server.folder().file("newer.json")}));
    EXPECT_EQ("1.1.3", offered_version());  // the running server keeps its catalogue until told
    // The reload is seen through the log, so the next check is sent only after "catalogue
    // reloaded" appears. Querying earlier could still see 1.1.3.
    kill(server.pid(), SIGHUP);
    ASSERT_TRUE(server.wait_for_log("catalogue reloaded"));
    EXPECT_EQ("1.2.0", offered_version());
}

// Import then export must reproduce the sample. A refused import must leave the database
// untouched.
TEST(ServerProcess, CatalogueCommandsRoundTrip) {
    temporary_folder folder;
    write_new_file(folder.file("in.json"), sample_json, 0644);
    ASSERT_EQ(
        0, run_update_server({"catalogue", "import", "--db", folder.file("c.db"), "--from", folder.file("in.json")}));
    ASSERT_EQ(0,
              run_update_server({"catalogue", "export", "--db", folder.file("c.db"), "--to", folder.file("out.json")}));
    // Exported in file name order.
    std::vector<catalogue_entry> expected = sample_catalogue();
    // Export writes entries ordered by file_name, so the expected JSON is built from the sample
    // sorted the same way.
    std::sort(expected.begin(), expected.end(),
              [](const catalogue_entry& a, const catalogue_entry& b) { return a.file_name < b.file_name; });
    EXPECT_EQ(catalogue_to_json(expected), read_file(folder.file("out.json")));

    // A refused import leaves the catalogue as it was.
    write_new_file(folder.file("bad.json"), "{\"components\":[{\"fileName\":\"x.dll\"}]}", 0644);
    // A component with only a file name is refused with exit 1. The export that follows must match
    // the first one byte for byte.
    EXPECT_EQ(
        1, run_update_server({"catalogue", "import", "--db", folder.file("c.db"), "--from", folder.file("bad.json")}));
    ASSERT_EQ(
        0, run_update_server({"catalogue", "export", "--db", folder.file("c.db"), "--to", folder.file("out2.json")}));
    EXPECT_EQ(read_file(folder.file("out.json")), read_file(folder.file("out2.json")));
}

// Returns only the permission bits, with the file-type bits masked off. If stat fails, the EXPECT
// records it and the zero-initialized struct yields 0.
mode_t file_mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(0, stat(path.c_str(), &info)) << path;
    return info.st_mode & 0777;
}

TEST(ServerProcess, KeygenWritesAMatchingKeyAndNeverOverwrites) {
    temporary_folder folder;
    // folder.file("") names the folder itself, so all files land directly in it with the prefix
    // "k".
    ASSERT_EQ(0, run_update_server({"keygen", "--out", folder.file(""), "--prefix", "k"}));
    const std::vector<std::pair<const char*, mode_t>> files = {{"k-private.pem", 0600},
                                                               {"k-public.pem", 0644},
                                                               {"k-public.blob", 0644},
                                                               {"k-strong-private.pem", 0600},
                                                               {"k-strong-public.pem", 0644}};
    // Private keys must be 0600 and public files 0644.
    for (const auto& [name, mode] : files) EXPECT_EQ(mode, file_mode(folder.file(name))) << name;
    std::string private_pem = read_file(folder.file("k-private.pem"));
    evp_pkey_ptr key = load_private_key_pem(private_pem);
    evp_pkey_ptr public_key = load_public_key_pem(read_file(folder.file("k-public.pem")));
    // EVP_PKEY_eq returns 1 only when both keys hold the same public parameters. This shows the
    // public PEM belongs to the written private key.
    EXPECT_EQ(1, EVP_PKEY_eq(key.get(), public_key.get()));
    public_key_blob_t blob = public_key_blob(*public_key);
    // The blob file must equal, byte for byte, the blob computed from the written public key.
    EXPECT_EQ(std::string(blob.begin(), blob.end()), read_file(folder.file("k-public.blob")));
    std::string strong_pem = read_file(folder.file("k-strong-private.pem"));
    evp_pkey_ptr strong = load_strong_private_key_pem(strong_pem);
    EXPECT_EQ(
        1, EVP_PKEY_eq(strong.get(), load_strong_public_key_pem(read_file(folder.file("k-strong-public.pem"))).get()));

    // Again, or only the strong key: every file exists, none is replaced.
    EXPECT_EQ(1, run_update_server({"keygen", "--out", folder.file(""), "--prefix", "k"}));
    // Every file already exists, so both the full run and the --strong-only run must exit 1.
    EXPECT_EQ(1, run_update_server({"keygen", "--out", folder.file(""), "--prefix", "k", "--strong-only"}));
    // Unchanged private key contents show that the refused runs replaced nothing.
    EXPECT_EQ(private_pem, read_file(folder.file("k-private.pem")));
    EXPECT_EQ(strong_pem, read_file(folder.file("k-strong-private.pem")));
}

// A deployment that has its RSA key adds a strong key alone; an existing strong
// private key, even without its public half, is never replaced (nor is anything written).
TEST(ServerProcess, KeygenAddsAStrongKeyAlone) {
    temporary_folder folder;
    // Seeds the folder with an existing RSA private key, as a deployment that already has one
    // would.
    write_new_file(folder.file("k-private.pem"), read_file(dev_key_path("private.pem")), 0600);
    ASSERT_EQ(0, run_update_server({"keygen", "--out", folder.file(""), "--prefix", "k", "--strong-only"}));
    EXPECT_EQ(read_file(dev_key_path("private.pem")), read_file(folder.file("k-private.pem")));
    // --strong-only writes no RSA public files, even when only the private key is present.
    EXPECT_FALSE(file_exists(folder.file("k-public.pem")));
    EXPECT_FALSE(file_exists(folder.file("k-public.blob")));
    EXPECT_EQ(0600u, file_mode(folder.file("k-strong-private.pem")));
    EXPECT_EQ(0644u, file_mode(folder.file("k-strong-public.pem")));
    EXPECT_EQ(1, EVP_PKEY_eq(load_strong_private_key_pem(read_file(folder.file("k-strong-private.pem"))).get(),
                             load_strong_public_key_pem(read_file(folder.file("k-strong-public.pem"))).get()));

    temporary_folder other;
    // The content need not be a valid key: the file's existence alone blocks keygen.
    write_new_file(other.file("k-strong-private.pem"), "kept", 0600);
    EXPECT_EQ(1, run_update_server({"keygen", "--out", other.file(""), "--prefix", "k", "--strong-only"}));
    EXPECT_EQ("kept", read_file(other.file("k-strong-private.pem")));
    // The refusal writes nothing, not even the missing public half.
    EXPECT_FALSE(file_exists(other.file("k-strong-public.pem")));
    // A full keygen is refused too, and writes no RSA key beside the existing strong key.
    EXPECT_EQ(1, run_update_server({"keygen", "--out", other.file(""), "--prefix", "k"}));
    EXPECT_FALSE(file_exists(other.file("k-private.pem")));
}

TEST(ServerProcess, CommandLineErrorsAndHelp) {
    temporary_folder folder;
    const std::vector<std::vector<std::string>> wrong = {
        {"serve"},
        {"serve", "--db", "x.db", "--key", "k.pem"},  // no public URL
        {"serve", "--db", "x.db", "--key", "k.pem", "--public-url", "http://x/au", "--test-fault", "nonsense"},
        {"serve", "--port", "70000"},
        {"catalogue"},
        {"catalogue", "import"},
        {"statistics"},
        {"statistics", "export"},  // no --db
        {"statistics", "import", "--db", "s.db"},
        {"frobnicate"},
        {"db"},
        {"db", "migrate"},  // no --db
        {"db", "migrate", "--db", "x.db", "--to", "y"},
        {"db", "migrate", "--db", "postgresql://127.0.0.1/updates", "--stats-db", "s.db"},
        {"serve", "--db", "postgres://127.0.0.1/updates", "--key", "k.pem", "--public-url", "http://x/au", "--stats-db",
         "s.db"},
        // Counts are kept at least as long as the samples, at most a century.
        {"serve", "--db", "x.db", "--key", "k.pem", "--public-url", "http://x/au", "--statistics-count-days", "89"},
        {"serve", "--db", "x.db", "--key", "k.pem", "--public-url", "http://x/au", "--statistics-count-days", "36601"},
        {"serve", "--db", "x.db", "--key", "k.pem", "--public-url", "http://x/au", "--statistics-count-days", "1y"},
    };
    // Every malformed command line exits 2. The failure message names only the first argument.
    for (const auto& arguments : wrong) EXPECT_EQ(2, run_update_server(arguments)) << arguments[0];
    const std::vector<std::string> serve = {"serve", "--db", "x.db", "--key", "k.pem", "--public-url", "http://x/au"};
    // Without the option, the count days default to the server_limits value. An explicit 731 is
    // taken as given.
    EXPECT_EQ(server_limits::statistics_count_days, parse_command_line(serve).statistics_count_days);
    std::vector<std::string> longer = serve;
    longer.insert(longer.end(), {"--statistics-count-days", "731"});
    EXPECT_EQ(731, parse_command_line(longer).statistics_count_days);
    // Help exits 0 and is captured to a file.
    ASSERT_EQ(0, run_update_server({"--help"}, folder.file("help.txt")));
    std::string help = read_file(folder.file("help.txt"));
    // Every test fault in test_fault_list must appear in the help text, along with the "TESTS
    // ONLY" marker and the count-days option.
    for (const test_fault_info& info : test_fault_list())
        EXPECT_NE(std::string::npos, help.find(info.name)) << info.name;
    EXPECT_NE(std::string::npos, help.find("TESTS ONLY"));
    EXPECT_NE(std::string::npos, help.find("--statistics-count-days N"));
}

}  // namespace

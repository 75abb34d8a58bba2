// Writes prebuilt update requests of numbered components, as the client builds them,
// and a catalogue that knows those components:
//   make_update_request field N FILE      the compressed post field "d"
//   make_update_request body N FILE       the whole multipart body the host posts
//   make_update_request body+s N FILE     the same with a statistics object ("s")
//   make_update_request catalogue N FILE  a catalogue JSON with every other component outdated
//   make_update_request body+s N FILE --marker M
//       one body whose statistics also carry the integer M as the value "mark" of
//       provider marker_provider, so that the stored record can be found again
//   make_update_request body+s N DIR --markers FIRST COUNT
//       COUNT such bodies, DIR/M.bin for M = FIRST ... FIRST+COUNT-1
// Used for the fuzz seed corpus, the benchmark and the deployment's fault test.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "server/catalogue_json.h"
#include "server/file_io.h"
#include "support/client_request.h"
#include "support/sample_statistics.h"

namespace {

// The provider whose value "mark" tells the records apart (any 32 upper-case hex digits).
const char* const marker_provider = "4D41524B455200000000000000000001";

std::string check_body(size_t count, bool with_statistics, const std::string& marker) {
    JSONValuePtr statistics = with_statistics ? sample_statistics() : nullptr;
    if (statistics && !marker.empty()) {
        JSONValuePtr values = JSONValue::newObject();
        values->objectSet("mark", JSONValue::newInteger(std::stoll(marker)));
        statistics->objectMember("cust")->objectSet(marker_provider, values);
    }
    return client_multipart_body(client_field(client_request_text(
        *client_request_document(numbered_components(count), "133790000000000000", 1, statistics))));
}

std::string numbered_catalogue(size_t count) {
    std::vector<catalogue_entry> entries;
    std::vector<installed_component> components = numbered_components(count);
    for (size_t i = 0; i < components.size(); ++i) {
        catalogue_entry e;
        e.file_name = components[i].file_name;
        e.name = components[i].name;
        e.version = i % 2 ? components[i].version : components[i].version + ".1";
        e.release_date = "2008-01-10";
        e.release_notes = "<p>Release notes of <b>" + components[i].name + "</b>.</p>";
        e.download_link = "http://updates.tendwell.test/get/" + components[i].file_name;
        entries.push_back(e);
    }
    return catalogue_to_json(entries);
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: make_update_request field|body|body+s|catalogue COUNT FILE\n"
        "       make_update_request body+s COUNT FILE --marker M\n"
        "       make_update_request body+s COUNT DIR --markers FIRST NUMBER\n";
    std::vector<std::string> args(argv + 1, argv + argc);
    bool marked = args.size() == 5 && args[0] == "body+s" && args[3] == "--marker";
    bool batch = args.size() == 6 && args[0] == "body+s" && args[3] == "--markers";
    if (args.size() != 3 && !marked && !batch) {
        std::cerr << usage;
        return 2;
    }
    const std::string& what = args[0];
    size_t count = std::stoul(args[1]);
    if (batch) {
        long long first = std::stoll(args[4]), number = std::stoll(args[5]);
        for (long long m = first; m < first + number; ++m)
            replace_file(args[2] + "/" + std::to_string(m) + ".bin", check_body(count, true, std::to_string(m)));
        return 0;
    }
    std::string data;
    if (what == "field")
        data = client_field(
            client_request_text(*client_request_document(numbered_components(count), "133790000000000000", 1)));
    else if (what == "body" || what == "body+s")
        data = check_body(count, what == "body+s", marked ? args[4] : "");
    else if (what == "catalogue")
        data = numbered_catalogue(count);
    else {
        std::cerr << "make_update_request: unknown kind " << what << "\n" << usage;
        return 2;
    }
    replace_file(args[2], data);
    return 0;
}

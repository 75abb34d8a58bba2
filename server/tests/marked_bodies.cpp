/*
 * Writes check request bodies for make_update_request. Each body's sample statistics carry a
 * numeric marker under marker_provider inside their "cust" object, so that each stored record can
 * be told apart. The argument shape is checked first and the numbered component list is built
 * once. Then, for each marker, the statistics, request document, text, multipart field and body
 * are built in turn, and the body is written to a file.
 */
#include "marked_bodies.h"

#include <iostream>

#include "server/file_io.h"
#include "support/client_request.h"
#include "support/sample_statistics.h"

const char* const marker_provider = "4D41524B455200000000000000000001";

int write_marked_bodies(const std::vector<std::string>& arguments) {
    bool one = arguments.size() == 5 && arguments[3] == "--marker";
    bool many = arguments.size() == 6 && arguments[3] == "--markers";
    if (arguments[0] != "body+s" || (!one && !many)) {
        std::cerr << "usage: make_update_request body+s COUNT FILE --marker M\n"
                     "       make_update_request body+s COUNT DIR --markers FIRST NUMBER\n";
        return 2;
    }
    std::vector<installed_component> components = numbered_components(std::stoul(arguments[1]));
    long long first = std::stoll(arguments[4]), number = one ? 1 : std::stoll(arguments[5]);
    // With --marker the count is 1, so only M is written; with --markers FIRST 10 NUMBER 3 the
    // loop writes DIR/10.bin, DIR/11.bin and DIR/12.bin.
    for (long long marker = first; marker < first + number; ++marker) {
        JSONValuePtr values = JSONValue::newObject();
        values->objectSet("mark", JSONValue::newInteger(marker));
        JSONValuePtr statistics = sample_statistics();
        statistics->objectMember("cust")->objectSet(marker_provider, values);
        std::string body = client_multipart_body(client_field(
            client_request_text(*client_request_document(components, "133790000000000000", 1, statistics))));
        replace_file(one ? arguments[2] : arguments[2] + "/" + std::to_string(marker) + ".bin", body);
    }
    return 0;
}

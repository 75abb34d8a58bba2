// Writes prebuilt update requests of numbered components, as the client builds them,
// and a catalogue that knows those components:
//   make_update_request field N FILE      the compressed post field "d"
//   make_update_request body N FILE       the whole multipart body the host posts
//   make_update_request body+s N FILE     the same with a statistics object ("s")
//   make_update_request catalogue N FILE  a catalogue JSON with every other component outdated
//   make_update_request body+s N FILE --marker M
//       one body whose statistics also carry the integer M as the value "mark" of
//       provider marker_provider (marked_bodies.h), so that the stored record can be found again
//   make_update_request body+s N DIR --markers FIRST COUNT
//       COUNT such bodies, DIR/M.bin for M = FIRST ... FIRST+COUNT-1
// Used for the fuzz seed corpus, the benchmarks and the deployment's fault test.
#include <cstdio>
#include <iostream>
#include <string>

#include "marked_bodies.h"
#include "server/catalogue/catalogue_json.h"
#include "server/file_io.h"
#include "support/client_request.h"
#include "support/sample_catalogue.h"
#include "support/sample_statistics.h"

int main(int argc, char** argv) {
    if (argc == 6 || argc == 7) return write_marked_bodies(std::vector<std::string>(argv + 1, argv + argc));
    if (argc != 4) {
        std::cerr << "usage: make_update_request field|body|body+s|catalogue COUNT FILE\n";
        return 2;
    }
    std::string what = argv[1];
    size_t count = std::stoul(argv[2]);
    JSONValuePtr statistics = what == "body+s" ? sample_statistics() : nullptr;
    std::string field = client_field(
        client_request_text(*client_request_document(numbered_components(count), "133790000000000000", 1, statistics)));
    std::string data;
    if (what == "field")
        data = field;
    else if (what == "body" || what == "body+s")
        data = client_multipart_body(field);
    else if (what == "catalogue")
        data = catalogue_to_json(numbered_catalogue(count));
    else {
        std::cerr << "make_update_request: unknown kind " << what << "\n";
        return 2;
    }
    replace_file(argv[3], data);
    return 0;
}

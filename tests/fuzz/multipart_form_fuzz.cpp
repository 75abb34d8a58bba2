// Feeds arbitrary bytes to the update server's multipart/form-data reader. The first
// byte gives the boundary's length (1 to 70), the bytes after it the boundary, the rest
// the body. Properties: no crash or sanitizer report; every field lies inside the body;
// and the fields written again as a form with the same boundary read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/multipart_form_body.h"
#include "server/http/multipart_form.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool inside(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t boundary_size = 1 + data[0] % 70;
    if (size < 1 + boundary_size) return 0;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view boundary = input.substr(1, boundary_size);
    std::string_view body = input.substr(1 + boundary_size);

    auto fields = parse_multipart_form(body, boundary);
    if (!fields) return 0;
    std::vector<multipart_field> written;
    for (const form_field& field : *fields) {
        check(inside(field.name, body) && inside(field.data, body));
        written.push_back({field.name, field.data, "", ""});
    }
    const std::string again = multipart_form_body(written, boundary);
    auto reread = parse_multipart_form(again, boundary);
    check(reread && reread->size() == fields->size());
    for (size_t i = 0; i < fields->size(); ++i)
        check((*reread)[i].name == (*fields)[i].name && (*reread)[i].data == (*fields)[i].data);
    return 0;
}

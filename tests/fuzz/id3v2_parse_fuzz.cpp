// Feeds arbitrary bytes to the ID3v2 reader. Properties: no crash, no exception outside
// the vellora_io data family, and a tag that reads renders as version 2.4 and reads
// back to the same fields.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/api/exceptions.h"
#include "frame/ascii_case.h"
#include "frame/file_info_impl.h"
#include "host/media/id3v2.h"

namespace {

// Field names compare without regard to letter case.
std::string lower(std::string name) {
    for (char& c : name) c = ascii_lower(c);
    return name;
}

std::vector<std::string> fields_of(const file_info& info) {
    std::vector<std::string> out;
    for (size_t f = 0; f < info.meta_get_count(); ++f)
        for (size_t v = 0; v < info.meta_enum_value_count(f); ++v)
            out.push_back(lower(info.meta_enum_name(f)) + "=" + info.meta_enum_value(f, v));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    file_info_impl first;
    id3_tag tag;
    try {
        tag = id3v2_parse(data, size);
        id3v2_read_fields(tag, first);
    } catch (const vellora_io::exception_io_data&) {
        return 0;
    }
    std::vector<uint8_t> rendered = id3v2_render(first, &tag, 16);
    file_info_impl second;
    id3v2_read_fields(id3v2_parse(rendered.data(), rendered.size()), second);
    if (fields_of(first) != fields_of(second)) std::abort();
    return 0;
}

// The frame's side of decoding: finds the host's input_entry that claims a path.
#include <string>

#include "frame/api/input.h"
#include "frame/scope_marker.h"
#include "frame/service_lookup.h"

namespace {

// The file-name extension of a location path: after the last "/", ":", "\" or "|",
// from the last dot to the end or to a "?" (which starts a query); empty without a dot.
std::string extension_of(const std::string& path) {
    size_t name = path.find_last_of("/:\\|");
    name = name == std::string::npos ? 0 : name + 1;
    size_t end = path.size();
    for (size_t i = path.size(); i-- > name;) {
        if (path[i] == '?') end = i;
        if (path[i] == '.') return path.substr(i + 1, end - i - 1);
    }
    return {};
}

}  // namespace

void input_entry::g_open_for_decoding(service_ptr_t<input_decoder>& out, const char* path, abort_callback& abort) {
    scope_marker marker("input_entry::g_open_for_decoding");
    std::string extension = extension_of(path);
    service_ptr_t<input_entry> chosen;
    for_each_service<input_entry>([&](service_ptr_t<input_entry>& entry) {
        if (!chosen && entry->is_our_path(path, extension.c_str())) chosen = entry;
    });
    if (!chosen) throw vellora_io::exception_io_unsupported_format();
    chosen->open_for_decoding(out, path, abort);
}

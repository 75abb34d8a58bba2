// The frame's side of decoding: finding the input that reads a path.
#include <string>

#include "api/input.h"
#include "path_text.h"
#include "service_lookup.h"

void input_entry::g_open_for_decoding(service_ptr_t<input_decoder>& out, const char* path, abort_callback& abort) {
    // The extension as inputs expect it: after the file name's last dot, without it.
    std::string_view name = path_file_name_part(path);
    size_t dot = name.rfind('.');
    const std::string extension = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
    service_ptr_t<input_entry> reader;
    for_each_service<input_entry>([&](service_ptr_t<input_entry>& entry) {
        if (!reader && entry->is_our_path(path, extension.c_str())) reader = entry;
    });
    if (!reader) throw vellora_io::exception_io_unsupported_format();
    reader->open_for_decoding(out, path, abort);
}

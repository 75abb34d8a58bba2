/*
 * Formats a track's title with a script from the host's compiler. The engine gets the track's info
 * and its display path, which is the local path when there is one.
 */
#include "track_formatting.h"

#include "file_info_fields.h"
#include "frame/file_info_impl.h"
#include "local_filesystem.h"
#include "titleformat_service.h"

void format_track(metadb_handle& track, titleformat_hook* hook, string_sink& out,
                  const service_ptr_t<titleformat_object>& script, titleformat_text_filter* filter) {
    const titleformat::script* compiled = compiled_script_of(script);
    // A script from any other compiler yields an empty string rather than an error.
    if (!compiled) {
        out.reset();
        return;
    }
    file_info_impl info;
    // A track whose info cannot be read is still formatted, with no tag fields.
    if (!track.get_info(info)) info.meta_remove_all();
    titleformat::file_info_fields fields(info, track_display_path(track.get_path()));
    std::string text;
    titleformat::format(*compiled, fields, hook, filter, text);
    out.set_string(text);
}

std::string track_display_path(const char* path) {
    std::string local = local_path_of(path ? path : "");
    return local.empty() ? std::string(path ? path : "") : local;
}

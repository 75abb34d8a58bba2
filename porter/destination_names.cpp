/*
 * Formats the pattern once per track, with a hook that answers %list_index% with the track's
 * 1-based position. Each result is cleaned and appended to a pipe list, so item i matches track i.
 */
#include "destination_names.h"

#include "list_index_hook.h"
#include "naming_rules.h"
#include "pipe_list.h"

std::string build_destination_list(std::string_view pattern, const metadb_handle_list& tracks,
                                   titleformat_compiler& compiler) {
    const std::string used = pattern_with_extension(pattern);
    list_index_hook hook;
    std::string list;
    for (size_t i = 0; i < tracks.get_count(); ++i) {
        hook.set_position(static_cast<int>(i + 1));
        string_sink_std text;
        service_ptr_t<titleformat_object> script;
        if (compiler.compile(script, used.c_str()) && script)
            tracks.get_item(i)->format_title(&hook, text, script, nullptr);
        pipe_list_append(list, clean_destination(std::move(text.str())));
    }
    return list;
}

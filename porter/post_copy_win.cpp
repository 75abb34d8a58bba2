/*
 * Helpers that run after a copy, working on the pipe lists of source and destination paths. Cover
 * art is planned from both lists and copied through the shell in one call. Copied paths become
 * host tracks, and a context-menu command can be run on them by GUID. Source tracks are stamped
 * with a SENT_TO_DEVICE time through the host's tag writer.
 */
#include "post_copy_win.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <memory>
#include <vector>

#include "cover_art_plan.h"
#include "frame/api/contextmenu.h"
#include "frame/api/metadb.h"
#include "frame/api/shared_win.h"
#include "frame/api/tag_writer_win.h"
#include "frame/component_win.h"
#include "frame/file_info_impl.h"
#include "frame/filesystem_helpers.h"
#include "frame/service_lookup.h"
#include "frame/utf16_win.h"
#include "pipe_list.h"
#include "porter_settings.h"
#include "send_time.h"
#include "shell_copy_win.h"
#include "warning_line.h"

void copy_cover_art(std::string_view destination_list, std::string_view source_list) {
    cover_copies copies =
        plan_cover_copies(destination_list, source_list, cfg_cover_filename.get(),
                          [](const std::string& path) { return PathFileExistsW(utf8_to_wide(path).c_str()) != FALSE; });
    // An empty plan makes no shell call.
    if (copies.empty()) return;
    // The shell may ask before replacing a cover that is already there.
    if (!shell_copy(component::api()->get_main_window(), copies.sources, copies.destinations, FOF_MULTIDESTFILES))
        print_warning("cover art copy failed");
}

void make_destination_tracks(std::string_view destination_list, metadb_handle_list_impl& out) {
    service_ptr_t<metadb> database = lookup_exactly_one<metadb>();
    for (const std::string& piece : pipe_list_split(destination_list)) {
        // Empty pieces, including the remainder after the closing "|", would name no file, so no
        // track is made for them.
        if (piece.empty()) continue;
        const std::string path = filesystem_helpers::g_get_canonical_path(piece.c_str());
        service_ptr_t<metadb_handle> track;
        database->handle_create(track, make_playable_location(path.c_str(), 0));
        out.add_item(track.get_ptr());
    }
}

namespace menu_helpers {

bool run_command(const guid& command, const guid& subcommand, const metadb_handle_list& tracks) {
    // An empty list runs nothing and answers false.
    if (tracks.get_count() == 0) return false;
    bool ran = false;
    for_each_service<contextmenu_item>([&](service_ptr_t<contextmenu_item>& item) {
        // Once one item has run, every later loop ends at once, so at most one matching command
        // executes.
        for (unsigned i = 0; !ran && i < item->get_num_items(); ++i) {
            if (item->get_item_guid(i) != command) continue;
            uCallStackTracker marker("menu_helpers::run_command(), by GUID");
            ran = true;
            item->item_execute_simple(i, subcommand, tracks, guid{});
        }
    });
    return ran;
}

}  // namespace menu_helpers

void tag_sources(const metadb_handle_list& tracks) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The time is read once, so every track tagged in this call gets the same value.
    const std::string sent = send_time_text(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    std::vector<metadb_handle*> tagged;
    // Each info sits on the heap, so the pointers gathered later stay valid however this vector
    // grows.
    std::vector<std::unique_ptr<file_info_impl>> infos;
    for (size_t i = 0; i < tracks.get_count(); ++i) {
        file_info_impl info;
        // A track whose info cannot be read is left out and not tagged.
        if (!tracks.get_item(i)->get_info(info)) continue;
        auto copy = std::make_unique<file_info_impl>(info);
        // Removing first leaves exactly one value, so an earlier send's time is replaced rather
        // than added to.
        copy->meta_remove_field("SENT_TO_DEVICE");
        copy->meta_add_value("SENT_TO_DEVICE", sent.c_str());
        tagged.push_back(tracks.get_item(i));
        infos.push_back(std::move(copy));
    }
    if (tagged.empty()) return;
    std::vector<const file_info*> info_pointers;
    for (const auto& info : infos) info_pointers.push_back(info.get());
    // tagged and info_pointers are parallel: entry i of each belongs to the same track.
    lookup_exactly_one<tag_writer>()->update_info_many(tagged.data(), info_pointers.data(), tagged.size(),
                                                       component::api()->get_main_window(), true);
}

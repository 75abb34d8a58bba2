#include "transfer_run_win.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "destination_dialog_win.h"
#include "destination_names.h"
#include "device_copy_win.h"
#include "device_paths.h"
#include "frame/api/shared_win.h"
#include "frame/api/titleformat.h"
#include "frame/component_win.h"
#include "frame/console.h"
#include "frame/filesystem_helpers.h"
#include "frame/service_lookup.h"
#include "mp3_conversion_win.h"
#include "pipe_list.h"
#include "porter_settings.h"
#include "post_copy_win.h"
#include "warning_line.h"

namespace {

// The playlist-export command that "Export playlist?" runs on the copies.
constexpr guid kPlaylistExport = guid::parse("{69EAA594-13D9-4237-9BD7-11A39FDD1454}");

// Files made by conversions, deleted at the end of the run that made them.
std::vector<std::string>& temporary_files() {
    static std::vector<std::string> files;
    return files;
}

// Set while the processing command runs: when that command is one of ours, the run it
// starts does not process its own copies again (which would repeat without end).
bool g_in_processing_step = false;

// Set while a run is in progress: the conversion handles messages, so another command
// can arrive meanwhile.
bool g_run_in_progress = false;

// Deletes the run's temporary files without a word (a cancelled run says only that).
void discard_temporary_files() {
    for (const std::string& path : temporary_files()) uDeleteFile(path.c_str());
    temporary_files().clear();
}

void delete_temporary_files() {
    std::vector<std::string>& files = temporary_files();
    if (files.empty()) return;
    console::print("Deleting temporary files: ");
    for (const std::string& path : files) {
        console::print("   " + path);
        uDeleteFile(path.c_str());
    }
    files.clear();
}

metadb_handle_list_impl as_list(const track_vector& tracks) {
    metadb_handle_list_impl list;
    list.reserve(tracks.size());
    for (const service_ptr_t<metadb_handle>& track : tracks) list.add_item(track.get_ptr());
    return list;
}

std::string source_list(const metadb_handle_list& tracks) {
    std::string list;
    for (size_t i = 0; i < tracks.get_count(); ++i)
        pipe_list_append(list, filesystem_helpers::g_get_display_path(tracks.get_item(i)->get_path()));
    return list;
}

void run_processing_command(const std::string& destinations) {
    if (g_in_processing_step) {
        print_warning("the copies of a run started by the processing command are not processed again");
        return;
    }
    metadb_handle_list_impl copies;
    make_destination_tracks(destinations, copies);
    g_in_processing_step = true;
    try {
        menu_helpers::run_command(cfg_process_command, cfg_process_subcommand, copies);
    } catch (...) {
        g_in_processing_step = false;
        throw;
    }
    g_in_processing_step = false;
}

// The SENT_TO_DEVICE tag states that a track was sent, which a copy that was not made
// did not do.
void tag_copied_sources(const metadb_handle_list& selection, const std::vector<bool>& copied,
                        const std::string& names) {
    const std::vector<std::string> name = pipe_list_split(names);
    metadb_handle_list_impl sent;
    for (size_t i = 0; i < selection.get_count(); ++i) {
        if (i < copied.size() && copied[i])
            sent.add_item(selection.get_item(i));
        else
            print_warning(name[i] + ": not tagged with SENT_TO_DEVICE: it was not copied");
    }
    if (sent.get_count() != 0) tag_sources(sent);
}

// Answers false when the user cancelled the run.
bool run_steps(const metadb_handle_list& selection, const std::string& pattern, bool export_playlist) {
    console::print("Send to Device: " + pattern);

    track_vector working, unconverted;
    for (size_t i = 0; i < selection.get_count(); ++i) {
        working.emplace_back(selection.get_item(i));
        unconverted.emplace_back(selection.get_item(i));
    }
    if (cfg_prompt_conversion != 0 && offer_and_convert(working, temporary_files()) == conversion_outcome::cancelled)
        return false;

    const metadb_handle_list_impl working_list = as_list(working);
    const std::string destinations =
        build_destination_list(pattern, working_list, *lookup_exactly_one<titleformat_compiler>());
    const std::string sources = source_list(working_list);
    // Warnings name the tracks as the user selected them; covers are beside those.
    const std::string selected_sources = source_list(as_list(unconverted));

    // Every later step works on the copies this run made, and only their sources are
    // tagged as sent.
    const std::vector<bool> copied =
        copy_to_device(component::api()->get_main_window(), sources, destinations, selected_sources);
    const std::string copies = pipe_list_keep(destinations, copied);

    if (cfg_copy_cover_art != 0) copy_cover_art(copies, pipe_list_keep(selected_sources, copied));

    if (export_playlist) {
        metadb_handle_list_impl copy_tracks;
        make_destination_tracks(copies, copy_tracks);
        menu_helpers::run_command(kPlaylistExport, guid{}, copy_tracks);
    }
    if (cfg_process_destinations != 0) run_processing_command(copies);

    if (cfg_tag_sources != 0) tag_copied_sources(selection, copied, selected_sources);
    return true;
}

}  // namespace

void send_to_device(const metadb_handle_list& selection, run_mode mode) {
    // The processing command may be ours, run on the copies: that nested run goes on.
    if (g_run_in_progress && !g_in_processing_step) {
        console::print("Send to Device: a run is already in progress");
        return;
    }
    const bool outer = !g_run_in_progress;
    g_run_in_progress = true;
    struct in_progress_until_return {
        bool outer;
        ~in_progress_until_return() {
            if (outer) g_run_in_progress = false;
        }
    } in_progress{outer};

    const std::vector<std::string> lines = split_device_paths(cfg_device_paths.get());
    destination_choice choice;
    if (mode == run_mode::first_line) {
        choice.pattern = lines[0];
    } else {
        if (!ask_destination(component::api()->get_main_window(), lines, choice)) return;
        cfg_last_destination = choice.pattern;
    }
    try {
        if (!run_steps(selection, choice.pattern, choice.export_playlist)) {
            discard_temporary_files();
            console::print("Send to Device: cancelled");
            return;
        }
    } catch (...) {
        // A run ended by an error still removes its temporary files: the next run may
        // never come.
        delete_temporary_files();
        throw;
    }
    delete_temporary_files();
}

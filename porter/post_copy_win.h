// The steps after the copy: cover art beside the copies, other context-menu commands
// run on the copies, and the SENT_TO_DEVICE tag on the sources. Main thread. Host
// failures are exceptions that go back to the caller.
#pragma once

#include <string_view>

#include "frame/api/metadb_handle.h"

// Copies each destination folder's cover from the source folder of its first track
// (cfg_cover_filename); a failed copy is the warning "cover art copy failed".
void copy_cover_art(std::string_view destination_list, std::string_view source_list);

// The copies as tracks: one per non-empty destination, by canonical path, subsong 0.
void make_destination_tracks(std::string_view destination_list, metadb_handle_list_impl& out);

namespace menu_helpers {
// Runs the first context-menu command whose GUID is `command` (with `subcommand`) on
// `tracks`; answers false, running nothing, when `tracks` is empty or no command has
// that GUID.
bool run_command(const guid& command, const guid& subcommand, const metadb_handle_list& tracks);
}  // namespace menu_helpers

// Writes the local time now as the only SENT_TO_DEVICE value of every track that has
// information, in one call of the host's tag writer.
void tag_sources(const metadb_handle_list& tracks);

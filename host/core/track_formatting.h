// Formatting a track with a compiled title-formatting script, and the form of a
// track's path that the user sees (in %_path% and in exported playlists).
// Main thread (the track's information may be read from its file).
#pragma once

#include <string>

#include "frame/api/metadb_handle.h"

// metadb_handle::format_title: the fields come from the track's get_info (none when it
// answers false), %_path% is the track's display path. A null script, or one that
// this host's compiler did not make, gives an empty text. The hook's and the
// filter's exceptions go to the caller.
void format_track(metadb_handle& track, titleformat_hook* hook, string_sink& out,
                  const service_ptr_t<titleformat_object>& script, titleformat_text_filter* filter);

// A local path without its "file://" (C:\Music\Song.mp3); any other path as it is.
std::string track_display_path(const char* path);

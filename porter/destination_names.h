// The destination and source pipe lists of a run. Portable over the host's
// interfaces. Main thread (title formatting and track information are).
#pragma once

#include <string>
#include <string_view>

#include "frame/api/metadb_handle.h"
#include "frame/api/titleformat.h"

// One destination per track, in list order: the pattern (with the extension suffix
// when it has no ".") compiled anew for every track, formatted with %list_index% set
// to the track's position, then cleaned; an item stays empty when the pattern does
// not compile. Host failures are exceptions that go back to the caller.
std::string build_destination_list(std::string_view pattern, const metadb_handle_list& tracks,
                                   titleformat_compiler& compiler);

// The one track the command catalogue asks the commands about, as the host's menus
// would for a real selection. Main thread.
#pragma once

#include "frame/api/metadb_handle.h"

// The current track; else the focused item of the active playlist, then of the first
// playlist that has one; else the first item of the active playlist, then of the
// first playlist with items; else the track of "silence://1". Host services that are
// missing throw (the frame's lookup exceptions).
service_ptr_t<metadb_handle> find_sample_track();

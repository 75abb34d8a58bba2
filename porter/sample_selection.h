// The one track the command catalogue asks the commands about, as the host's menus
// would for a real selection. Main thread.
#pragma once

#include "frame/api/metadb_handle.h"

// The current track; else the focused item of the active playlist, then of the first
// playlist that has one; else the first item of the active playlist, then of the
// first playlist with items; else the track of "silence://1". A service the host does
// not offer is passed over; none at all when no way gives a track.
service_ptr_t<metadb_handle> find_sample_track();

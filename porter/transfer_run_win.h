// A send-to-device run, start to end, on the calling thread: choose the destination,
// convert, name, copy, then the post-copy steps. Main thread; blocks for the whole
// run. Host failures end the run and go back to the caller (after the run's temporary
// files are deleted).
#pragma once

#include "frame/api/metadb_handle.h"

enum class run_mode {
    first_line,  // "Default": the first device-path line, no dialog, no export
    ask,         // "Select...": the destination dialog first
};

void send_to_device(const metadb_handle_list& selection, run_mode mode);

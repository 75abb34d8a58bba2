// Which destinations a shell copy really made, judged from what is on disk before and
// after it. Portable.
#pragma once

#include <cstdint>

// A path as found on disk; `exists` only for a file (a folder there is no copy).
struct file_state {
    bool exists = false;
    uint64_t size = 0;
    uint64_t write_time = 0;   // last write
    uint64_t change_time = 0;  // last change of data or attributes
};

enum class copy_outcome {
    copied,      // this run made the file at the destination
    not_copied,  // nothing of this run is there (missing, or the file that was there before)
    partial,     // a file this run started and did not finish, where there was none before
};

// After a copy that the shell reported as complete, everything it was given is copied.
// Otherwise a destination counts as copied when it is a file now that is new or was
// written during the copy (either time changed), with its source's size; a new file of
// another size is partial; the rest (the source gone, nothing there, the old file left
// as it was or cut short while being replaced) is not copied.
copy_outcome judge_copy(bool shell_completed, const file_state& source, const file_state& before,
                        const file_state& after);

/*
 * Classifies one destination from three snapshots, trusting the shell's report first and otherwise
 * comparing sizes and timestamps.
 */
#include "copy_outcome.h"

copy_outcome judge_copy(bool shell_completed, const file_state& source, const file_state& before,
                        const file_state& after) {
    if (shell_completed) return copy_outcome::copied;
    if (!after.exists) return copy_outcome::not_copied;
    // A missing source never counts as complete.
    const bool complete = source.exists && after.size == source.size;
    if (!before.exists) return complete ? copy_outcome::copied : copy_outcome::partial;
    const bool written =
        after.write_time != before.write_time || after.change_time != before.change_time || after.size != before.size;
    return written && complete ? copy_outcome::copied : copy_outcome::not_copied;
}

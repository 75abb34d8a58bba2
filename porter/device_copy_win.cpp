#include "device_copy_win.h"

#include <shellapi.h>

#include <string>

#include "copy_outcome.h"
#include "file_state_win.h"
#include "frame/utf16_win.h"
#include "naming_rules.h"
#include "pipe_list.h"
#include "shell_copy_win.h"
#include "warning_line.h"

std::vector<bool> copy_to_device(HWND owner, std::string_view sources, std::string_view destinations,
                                 std::string_view names) {
    const std::vector<std::string> from = pipe_list_split(sources);
    const std::vector<std::string> to = pipe_list_split(destinations);
    const std::vector<std::string> track = pipe_list_split(names);
    const size_t count = from.size() - 1;  // the last piece is the remainder after the last "|"
    std::vector<bool> given(count, false), copied(count, false);
    std::vector<file_state> before(count);
    for (size_t i = 0; i < count; ++i) {
        if (absolute_root_length(to[i]) == 0) {
            // An empty "Select..." text formats to ".wav": the shell would copy every
            // track into the working folder under that one name.
            print_warning(track[i] + ": not copied: the destination \"" + to[i] + "\" is not an absolute path");
            continue;
        }
        given[i] = true;
        before[i] = read_file_state(to[i]);
    }
    const std::string given_sources = pipe_list_keep(sources, given);
    if (given_sources.empty()) return copied;

    const bool completed =
        shell_copy(owner, given_sources, pipe_list_keep(destinations, given), FOF_MULTIDESTFILES | FOF_NOCONFIRMMKDIR);
    if (!completed) print_warning("copy to device failed");
    for (size_t i = 0; i < count; ++i) {
        if (!given[i]) continue;
        switch (judge_copy(completed, read_file_state(from[i]), before[i], read_file_state(to[i]))) {
        case copy_outcome::copied: copied[i] = true; break;
        case copy_outcome::not_copied: print_warning(track[i] + ": not copied to " + to[i]); break;
        case copy_outcome::partial:
            // What the failed copy left (a full device) is not a copy of the track.
            DeleteFileW(utf8_to_wide(to[i]).c_str());
            print_warning(track[i] + ": not copied to " + to[i] + "; the incomplete file there was deleted");
            break;
        }
    }
    return copied;
}

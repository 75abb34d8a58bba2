/*
 * Implements the track database service and the tag writer on a shared track_database.
 * handle_create makes the location's path canonical before asking the database for a handle. The
 * tag writer writes each track's tags to its local file and drops that track's cached info.
 * Failures go to the report function and, when asked, into one message box.
 */
#include "track_services.h"

#include <string>

#include "frame/api/shared_win.h"
#include "host/media/media_formats.h"
#include "local_filesystem.h"

void metadb_impl::handle_create(service_ptr_t<metadb_handle>& out, const make_playable_location& location) {
    out = m_tracks.handle_for(track_path_of(location.path), location.subsong);
}

bool tag_writer_impl::update_info(metadb_handle* track, const file_info& info, HWND owner, bool show_errors) {
    const file_info* infos[] = {&info};
    // One track is written as a batch of one.
    return update_info_many(&track, infos, 1, owner, show_errors);
}

bool tag_writer_impl::update_info_many(metadb_handle* const* tracks, const file_info* const* infos, size_t count,
                                       HWND owner, bool show_errors) {
    std::string failures;
    for (size_t i = 0; i < count; ++i) {
        std::string path = tracks[i]->get_path(), reason;
        std::string local = local_path_of(path);
        if (local.empty()) {
            reason = "not a local file";
        } else {
            reason = failure_of([&] { media_write_tags(local, *infos[i]); }).value_or("");
        }
        // The cached info is dropped for each track, whether or not writing failed.
        m_tracks.forget_info(path);
        if (reason.empty()) continue;
        std::string line = "Could not write tags to " + (local.empty() ? path : local) + ": " + reason;
        m_report(line);
        failures += (failures.empty() ? "" : "\n") + line;
    }
    // True only when every track's tags were written.
    if (failures.empty()) return true;
    if (show_errors) uMessageBox(owner, failures.c_str(), "Tag writer", MB_OK | MB_ICONERROR);
    return false;
}

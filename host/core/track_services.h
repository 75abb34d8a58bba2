// The track database service (handles by location) and the tag writer service over
// the host's track database. Main thread.
#pragma once

#include <utility>

#include "frame/api/metadb.h"
#include "frame/api/tag_writer_win.h"
#include "guarded_call.h"
#include "track_database.h"

// Local paths are made canonical ("file://" and the full path) as the media
// collection does, so that both hand out the same handle for one file.
class metadb_impl : public metadb {
public:
    explicit metadb_impl(track_database& tracks) : m_tracks(tracks) {}
    void handle_create(service_ptr_t<metadb_handle>& out, const make_playable_location& location) override;

private:
    track_database& m_tracks;
};

// Writes tags through host/media (each file replaced atomically, so a failure leaves
// it as it was). Each failure is the console line "Could not write tags to PATH:
// REASON"; with errors shown, one message box (through uMessageBox, so scripted runs
// answer it) lists them all.
class tag_writer_impl : public tag_writer {
public:
    tag_writer_impl(track_database& tracks, report_line report) : m_tracks(tracks), m_report(std::move(report)) {}
    bool update_info(metadb_handle* track, const file_info& info, HWND owner, bool show_errors) override;
    bool update_info_many(metadb_handle* const* tracks, const file_info* const* infos, size_t count, HWND owner,
                          bool show_errors) override;

private:
    track_database& m_tracks;
    report_line m_report;
};

// The host's tag writer: writes file_info metadata into the tracks' files, then
// refreshes what the track database knows of them. Main thread.
#pragma once

#include <windows.h>

#include <cstddef>

#include "file_info.h"
#include "metadb_handle.h"
#include "service.h"

class tag_writer : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{64D18B80-5E97-40E4-A30C-A4640C60BCE5}");

    // Writes the metadata of `info` to `track`. With `show_errors`, a failure is shown
    // to the user in a message box owned by `owner`; either way it is a console line
    // and the answer is false. Never throws for a file that cannot be written.
    virtual bool update_info(metadb_handle* track, const file_info& info, HWND owner, bool show_errors) = 0;
    // As update_info for `count` tracks, track i getting infos[i]; one message box
    // lists all failures. Answers whether every track was written.
    virtual bool update_info_many(metadb_handle* const* tracks, const file_info* const* infos, size_t count, HWND owner,
                                  bool show_errors) = 0;
};

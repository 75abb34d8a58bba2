// The host's track list files, library.txt and the playlists' NAME.txt: plain text,
// one location a line. UTF-8 with or without a byte-order mark, or UTF-16 with one;
// lines end in CRLF, LF or CR. Per line, after trimming spaces and tabs:
//   (empty)       skipped
//   #locked       on the first line that is not empty: the list carries a lock
//   #subsong N    the next path is subsong N (decimal, 0 to 4294967295) of its file
//   #anything     a comment
//   anything else a path, taken as it is written
// A line that is not valid text (bad UTF-8 or UTF-16, control characters) and a bad
// #subsong are skipped and named among the problems. Windows only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct track_list_entry {
    std::string path;  // UTF-8
    uint32_t subsong = 0;
    size_t line = 0;  // 1-based, for messages
};

struct track_list {
    bool locked = false;
    std::vector<track_list_entry> entries;
    // One text per skipped line, such as "line 4: not valid UTF-8 text; skipped".
    std::vector<std::string> problems;
};

track_list parse_track_list(const std::vector<uint8_t>& bytes);

// Reads a whole file. Answers false with the Windows error code in `error` when the
// file cannot be opened or read (ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when it
// does not exist).
bool read_whole_file(const std::wstring& path, std::vector<uint8_t>& out, unsigned long& error);

// Adds `paths` (UTF-8, one a line) at the end of the list file `path`, keeping every
// byte it holds and its encoding (UTF-16 when it starts with a UTF-16 byte-order mark,
// else UTF-8); a missing file is created as UTF-8. The new content goes to a new file
// beside it that then replaces the old one, so a failure leaves the old file as it
// was. Throws exception_win32 when it cannot.
void append_to_track_list_file(const std::wstring& path, const std::vector<std::string>& paths);

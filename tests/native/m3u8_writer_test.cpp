// The M3U8 playlist text: header, #EXTINF lines, relative and absolute paths, line ends.
#include <gtest/gtest.h>

#include "m3u8_writer.h"

namespace {

// Builds a track with only its path set; `described` starts from it and adds the information that
// the writer turns into an #EXTINF line.
m3u8_track bare(const char* path) {
    m3u8_track track;
    track.path = path;
    return track;
}

// Marks the track as described, so the writer puts an #EXTINF line before its path. The cases show
// seconds rounded (187.6 gives 188), a zero, negative or huge length written as -1, and an empty
// artist and title falling back to the file name.
m3u8_track described(const char* path, double seconds, const char* artist, const char* title) {
    m3u8_track track = bare(path);
    track.described = true;
    track.seconds = seconds;
    track.artist = artist;
    track.title = title;
    return track;
}

// One playlist case. `what` names it in a failure message, `playlist` is the path that track paths
// are made relative to, and `expected` is the whole text with the #EXTM3U header and CRLF line
// ends.
struct m3u8_case {
    const char* what;
    const char* playlist;
    std::vector<m3u8_track> tracks;
    const char* expected;
};

TEST(M3u8Writer, WritesHeaderInformationAndPaths) {
    // The Device2 and Devic tracks check that a path becomes relative only when the playlist's
    // folder matches up to a separator, not as a bare string prefix, so Z:\Device2\b.mp3 keeps its
    // full path.
    const m3u8_case cases[] = {
        {"no tracks", "Z:\\Device\\list.m3u8", {}, "#EXTM3U\r\n"},
        {"a track in the playlist's folder and one below it",
         "Z:\\Device\\list.m3u8",
         {bare("Z:\\Device\\a.mp3"), bare("Z:\\Device\\A\\B\\T.mp3")},
         "#EXTM3U\r\na.mp3\r\nA\\B\\T.mp3\r\n"},
        {"folders compare without letter case and either separator",
         "z:/device/list.m3u8",
         {bare("Z:\\DEVICE\\a.mp3")},
         "#EXTM3U\r\na.mp3\r\n"},
        {"a track elsewhere, and one in a folder that only starts like the playlist's",
         "Z:\\Device\\list.m3u8",
         {bare("C:\\Music\\a.mp3"), bare("Z:\\Device2\\b.mp3"), bare("Z:\\Devic")},
         "#EXTM3U\r\nC:\\Music\\a.mp3\r\nZ:\\Device2\\b.mp3\r\nZ:\\Devic\r\n"},
        {"information: rounded seconds, artist and title",
         "Z:\\Device\\list.m3u8",
         {described("Z:\\Device\\a.mp3", 187.6, "A", "T")},
         "#EXTM3U\r\n#EXTINF:188,A - T\r\na.mp3\r\n"},
        {"unknown length, only a title, only an artist, neither",
         "Z:\\Device\\list.m3u8",
         {described("Z:\\Device\\a.mp3", 0, "", "T"), described("Z:\\Device\\b.mp3", -3, "A", ""),
          described("C:\\x\\c.flac", 1e300, "", "")},
         "#EXTM3U\r\n#EXTINF:-1,T\r\na.mp3\r\n#EXTINF:-1,A\r\nb.mp3\r\n#EXTINF:-1,c.flac\r\nC:\\x\\c.flac\r\n"},
        {"line breaks in tags stay on one line; UTF-8 passes as it is",
         "Z:\\Device\\list.m3u8",
         {described("Z:\\Device\\\xC3\xA9t\xC3\xA9.mp3", 61, "Line\r\nbreak", "\xE2\x99\xAB")},
         "#EXTM3U\r\n#EXTINF:61,Line  break - \xE2\x99\xAB\r\n\xC3\xA9t\xC3\xA9.mp3\r\n"},
        {"a playlist path without a folder keeps full paths",
         "list.m3u8",
         {bare("Z:\\Device\\a.mp3")},
         "#EXTM3U\r\nZ:\\Device\\a.mp3\r\n"},
    };
    // Each case compares the whole text, so a missing header, an LF-only line end or an extra line
    // fails it, with the case's description printed beside the failure.
    for (const m3u8_case& c : cases) EXPECT_EQ(m3u8_text(c.playlist, c.tracks), c.expected) << c.what;
}

}  // namespace

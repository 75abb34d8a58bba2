/*
 * Builds the playlist text in one pass over the tracks: the playlist's folder is cut from its path
 * once, then each track gets an optional #EXTINF line from its length and tag text, and a path
 * line made relative to that folder when it lies inside.
 */
#include "m3u8_writer.h"

#include <cmath>

#include "frame/ascii_case.h"

namespace {

constexpr const char* kLineEnd = "\r\n";

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool same_path_char(char a, char b) {
    if (is_separator(a) && is_separator(b)) return true;
    return ascii_lower(a) == ascii_lower(b);
}

// `track` relative to `folder` (which ends with a separator) when it lies inside.
std::string path_for(std::string_view folder, const std::string& track) {
    // A track no longer than the folder cannot lie inside it, so it keeps its full path; an empty
    // folder (a playlist path without a separator) leaves every path full.
    if (folder.empty() || track.size() <= folder.size()) return track;
    for (size_t i = 0; i < folder.size(); ++i)
        if (!same_path_char(folder[i], track[i])) return track;
    return track.substr(folder.size());
}

// A tag value on one line: line breaks and other control characters become blanks.
std::string one_line(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

std::string display_text(const m3u8_track& track) {
    std::string artist = one_line(track.artist), title = one_line(track.title);
    if (!artist.empty() && !title.empty()) return artist + " - " + title;
    if (!title.empty()) return title;
    if (!artist.empty()) return artist;
    size_t separator = track.path.find_last_of("\\/");
    return one_line(separator == std::string::npos ? track.path : track.path.substr(separator + 1));
}

}  // namespace

std::string m3u8_text(std::string_view playlist_path, const std::vector<m3u8_track>& tracks) {
    size_t separator = playlist_path.find_last_of("\\/");
    std::string_view folder =
        separator == std::string_view::npos ? std::string_view() : playlist_path.substr(0, separator + 1);

    std::string out = "#EXTM3U";
    out += kLineEnd;
    for (const m3u8_track& track : tracks) {
        if (track.described) {
            // Rounds to whole seconds; unknown, negative, huge and NaN lengths (NaN fails both
            // tests) are written as -1, and the 1e15 bound keeps llround within long long.
            long long seconds = track.seconds > 0 && track.seconds < 1e15 ? std::llround(track.seconds) : -1;
            out += "#EXTINF:" + std::to_string(seconds) + "," + display_text(track) + kLineEnd;
        }
        out += path_for(folder, track.path) + kLineEnd;
    }
    return out;
}

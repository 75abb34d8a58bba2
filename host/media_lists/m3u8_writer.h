// The text of an M3U8 playlist: UTF-8 without a byte-order mark, "#EXTM3U" first,
// then per track an "#EXTINF:seconds,Artist - Title" line when something is known of
// it and its path, every line ended by CR LF. Portable: no Windows header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct m3u8_track {
    // The path as the user's system names it, such as C:\Music\Song.mp3.
    std::string path;
    // Whether the track's information could be read; without it no #EXTINF line.
    bool described = false;
    double seconds = 0;  // the length; 0 or less when unknown (written as -1)
    std::string artist;
    std::string title;
};

// The playlist text for a playlist file at `playlist_path` (a full path). A track in
// the playlist's folder or below it gets the path relative to that folder, others
// their full path; folders compare without regard to ASCII letter case, and '/' and
// '\' count as the same separator.
std::string m3u8_text(std::string_view playlist_path, const std::vector<m3u8_track>& tracks);

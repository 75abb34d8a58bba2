// How the host's metadata field names map to the names each tag format uses.
//
// Host name      ID3v2 frame   RIFF INFO       Vorbis comment
// title          TIT2          INAM            TITLE
// artist         TPE1          IART            ARTIST
// album          TALB          IPRD            ALBUM
// date           TDRC (TYER)   ICRD (ICRT)     DATE
// tracknumber    TRCK          ITRK (IPRT)     TRACKNUMBER
// genre          TCON          IGNR            GENRE
// album artist   TPE2          -               ALBUMARTIST ("ALBUM ARTIST")
// comment        COMM          ICMT            COMMENT (DESCRIPTION)
// composer       TCOM          -               COMPOSER
// discnumber     TPOS          -               DISCNUMBER
// any other      TXXX named    -               the name in capitals
//
// Host names compare without regard to ASCII letter case. Names in brackets are read
// but never written. A field read under a known name gets the host's spelling above;
// any other keeps the file's spelling. Portable.
#pragma once

#include <string>

struct known_field {
    const char* host;    // the host's spelling
    const char* id3;     // frame ID (v2.4)
    const char* info;    // RIFF INFO chunk ID, or nullptr
    const char* vorbis;  // Vorbis comment name
};

// The row of `host_name` (any letter case), or nullptr for a custom field.
const known_field* known_field_by_host_name(const std::string& host_name);
// The row whose frame is `frame_id` (TYER counts as TDRC), or nullptr.
const known_field* known_field_by_id3(const std::string& frame_id);
// The row of a RIFF INFO chunk ID (ICRT counts as ICRD, IPRT as ITRK), or nullptr.
const known_field* known_field_by_info(const std::string& chunk_id);
// The row of a Vorbis comment name (any letter case; "ALBUM ARTIST" and "DESCRIPTION"
// included), or nullptr.
const known_field* known_field_by_vorbis(const std::string& name);

/*
 * Looks up rows of kFields by one column at a time, searching linearly with a lambda that picks
 * the column. Host and Vorbis names compare without regard to ASCII case; ID3 frame IDs and INFO
 * chunk IDs compare exactly. When no row matches, a per-format alias table names a host field, and
 * the row is then found by that host name. An alias therefore yields the same row as the name it
 * stands for.
 */
#include "tag_names.h"

#include "frame/ascii_case.h"

namespace {

const known_field kFields[] = {
    {"title", "TIT2", "INAM", "TITLE"},
    {"artist", "TPE1", "IART", "ARTIST"},
    {"album", "TALB", "IPRD", "ALBUM"},
    {"date", "TDRC", "ICRD", "DATE"},
    {"tracknumber", "TRCK", "ITRK", "TRACKNUMBER"},
    {"genre", "TCON", "IGNR", "GENRE"},
    {"album artist", "TPE2", nullptr, "ALBUMARTIST"},
    {"comment", "COMM", "ICMT", "COMMENT"},
    {"composer", "TCOM", nullptr, "COMPOSER"},
    {"discnumber", "TPOS", nullptr, "DISCNUMBER"},
};

// Names that older writers use for a row, read only.
struct alias {
    const char* name;
    const char* host;
};
const alias kId3Aliases[] = {{"TYER", "date"}};
const alias kInfoAliases[] = {{"ICRT", "date"}, {"IPRT", "tracknumber"}};
const alias kVorbisAliases[] = {{"ALBUM ARTIST", "album artist"}, {"DESCRIPTION", "comment"}};

template <class Pick>
const known_field* find(const std::string& name, bool ignore_case, Pick pick) {
    for (const known_field& row : kFields) {
        const char* candidate = pick(row);
        // Rows with no name in the picked column, such as those without an INFO chunk ID, are
        // skipped and never matched.
        if (!candidate) continue;
        if (ignore_case ? ascii_equal_ignoring_case(candidate, name.c_str()) : name == candidate) return &row;
    }
    return nullptr;
}

template <size_t N>
const known_field* find_alias(const alias (&aliases)[N], const std::string& name) {
    // Alias names match ignoring case here, so "icrt" finds the date row even though the main INFO
    // lookup is exact.
    for (const alias& a : aliases)
        if (ascii_equal_ignoring_case(a.name, name.c_str())) return known_field_by_host_name(a.host);
    return nullptr;
}

}  // namespace

const known_field* known_field_by_host_name(const std::string& host_name) {
    return find(host_name, true, [](const known_field& row) { return row.host; });
}

const known_field* known_field_by_id3(const std::string& frame_id) {
    const known_field* row = find(frame_id, false, [](const known_field& r) { return r.id3; });
    if (row) return row;
    // ID3 aliases compare exactly, like frame IDs.
    for (const alias& a : kId3Aliases)
        if (frame_id == a.name) return known_field_by_host_name(a.host);
    return nullptr;
}

const known_field* known_field_by_info(const std::string& chunk_id) {
    const known_field* row = find(chunk_id, false, [](const known_field& r) { return r.info; });
    return row ? row : find_alias(kInfoAliases, chunk_id);
}

const known_field* known_field_by_vorbis(const std::string& name) {
    const known_field* row = find(name, true, [](const known_field& r) { return r.vorbis; });
    return row ? row : find_alias(kVorbisAliases, name);
}

#include "id3v2.h"

#include <iterator>
#include <map>
#include <set>

#include "frame/ascii_case.h"
#include "media_bytes.h"
#include "tag_names.h"
#include "text_encoding.h"

namespace {

enum : uint8_t { kLatin1 = 0, kUtf16 = 1, kUtf16be = 2, kUtf8 = 3 };

uint32_t syncsafe(const uint8_t* p) {
    for (int i = 0; i < 4; ++i)
        if (p[i] & 0x80) throw vellora_io::exception_io_data("Damaged ID3v2 tag: bad size");
    return static_cast<uint32_t>(p[0]) << 21 | p[1] << 14 | p[2] << 7 | p[3];
}

void append_syncsafe(std::vector<uint8_t>& out, size_t v) {
    if (v >= (1u << 28)) throw exception_overflow();
    for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<uint8_t>(v >> shift & 0x7F));
}

// Undoes unsynchronisation: every 0xFF 0x00 loses its 0x00.
std::vector<uint8_t> resynchronise(const uint8_t* p, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(p[i]);
        if (p[i] == 0xFF && i + 1 < size && p[i + 1] == 0x00) ++i;
    }
    return out;
}

bool valid_frame_id(const uint8_t* p) {
    for (int i = 0; i < 4; ++i)
        if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= '0' && p[i] <= '9'))) return false;
    return true;
}

// Splits encoded text at its terminators into UTF-8 strings; a trailing terminator
// ends the last string without adding an empty one.
std::vector<std::string> decode_strings(uint8_t encoding, const uint8_t* p, size_t size) {
    std::vector<std::string> out;
    bool wide = encoding == kUtf16 || encoding == kUtf16be;
    size_t step = wide ? 2 : 1, start = 0;
    bool big_endian = encoding == kUtf16be;
    auto convert = [&](size_t from, size_t to) {
        const uint8_t* s = p + from;
        size_t n = to - from;
        if (encoding == kLatin1) return latin1_to_utf8(s, n);
        if (encoding == kUtf8) return utf8_or_latin1(s, n);
        return utf16_to_utf8(s, n, big_endian);
    };
    size_t i = 0;
    for (; i + step <= size; i += step) {
        bool terminator = p[i] == 0 && (!wide || p[i + 1] == 0);
        if (!terminator) continue;
        out.push_back(convert(start, i));
        start = i + step;
    }
    if (start < size) out.push_back(convert(start, size - (size - start) % step));
    return out;
}

// Splits a body at the first terminator of its encoding: the text before it and the
// offset after it.
size_t first_terminator_end(uint8_t encoding, const std::vector<uint8_t>& body, size_t from) {
    bool wide = encoding == kUtf16 || encoding == kUtf16be;
    size_t step = wide ? 2 : 1;
    for (size_t i = from; i + step <= body.size(); i += step)
        if (body[i] == 0 && (!wide || body[i + 1] == 0)) return i + step;
    return body.size();
}

uint8_t encoding_of(const id3_frame& frame) {
    uint8_t encoding = frame.body.empty() ? uint8_t{kLatin1} : frame.body[0];
    if (encoding > kUtf8) throw vellora_io::exception_io_data("Damaged ID3v2 tag: unknown text encoding");
    return encoding;
}

// The genres of the ID3v1 list that genre frames may name by number.
const char* const kGenres[] = {"Blues",
                               "Classic Rock",
                               "Country",
                               "Dance",
                               "Disco",
                               "Funk",
                               "Grunge",
                               "Hip-Hop",
                               "Jazz",
                               "Metal",
                               "New Age",
                               "Oldies",
                               "Other",
                               "Pop",
                               "R&B",
                               "Rap",
                               "Reggae",
                               "Rock",
                               "Techno",
                               "Industrial",
                               "Alternative",
                               "Ska",
                               "Death Metal",
                               "Pranks",
                               "Soundtrack",
                               "Euro-Techno",
                               "Ambient",
                               "Trip-Hop",
                               "Vocal",
                               "Jazz+Funk",
                               "Fusion",
                               "Trance",
                               "Classical",
                               "Instrumental",
                               "Acid",
                               "House",
                               "Game",
                               "Sound Clip",
                               "Gospel",
                               "Noise",
                               "AlternRock",
                               "Bass",
                               "Soul",
                               "Punk",
                               "Space",
                               "Meditative",
                               "Instrumental Pop",
                               "Instrumental Rock",
                               "Ethnic",
                               "Gothic",
                               "Darkwave",
                               "Techno-Industrial",
                               "Electronic",
                               "Pop-Folk",
                               "Eurodance",
                               "Dream",
                               "Southern Rock",
                               "Comedy",
                               "Cult",
                               "Gangsta",
                               "Top 40",
                               "Christian Rap",
                               "Pop/Funk",
                               "Jungle",
                               "Native American",
                               "Cabaret",
                               "New Wave",
                               "Psychadelic",
                               "Rave",
                               "Showtunes",
                               "Trailer",
                               "Lo-Fi",
                               "Tribal",
                               "Acid Punk",
                               "Acid Jazz",
                               "Polka",
                               "Retro",
                               "Musical",
                               "Rock & Roll",
                               "Hard Rock"};

// The genre a reference names ("17", "RX", "CR"), or the reference itself.
std::string genre_named(const std::string& reference) {
    if (reference == "RX") return "Remix";
    if (reference == "CR") return "Cover";
    if (reference.empty() || reference.size() > 3 || reference.find_first_not_of("0123456789") != std::string::npos)
        return reference;
    size_t number = std::stoul(reference);
    return number < std::size(kGenres) ? kGenres[number] : reference;
}

// A genre value as people read it: "(17)" and "17" name Rock; "(4)Eurodisco" is the
// refinement "Eurodisco"; "((" starts text that begins with "(".
std::vector<std::string> genres_of(const std::string& value) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < value.size() && value[at] == '(' && value.compare(at, 2, "((") != 0) {
        size_t close = value.find(')', at);
        if (close == std::string::npos) break;
        out.push_back(genre_named(value.substr(at + 1, close - at - 1)));
        at = close + 1;
    }
    if (at < value.size()) {
        std::string rest = value.substr(at);
        if (rest.compare(0, 2, "((") == 0) rest.erase(0, 1);
        if (at > 0) out.clear();  // the text refines the references before it
        out.push_back(genre_named(rest));
    }
    return out;
}

// The host field name and values a frame carries; false for a frame that carries none.
bool frame_field(const id3_frame& frame, std::string& name, std::vector<std::string>& values) {
    if (frame.opaque || frame.body.empty()) return false;
    const std::vector<uint8_t>& body = frame.body;
    if (frame.id == "TXXX") {
        uint8_t encoding = encoding_of(frame);
        size_t value_start = first_terminator_end(encoding, body, 1);
        std::vector<std::string> description = decode_strings(encoding, body.data() + 1, value_start - 1);
        if (description.empty() || description[0].empty()) return false;
        name = description[0];
        values = decode_strings(encoding, body.data() + value_start, body.size() - value_start);
        return true;
    }
    if (frame.id == "COMM") {
        uint8_t encoding = encoding_of(frame);
        if (body.size() < 4) return false;
        size_t text_start = first_terminator_end(encoding, body, 4);
        std::vector<std::string> description = decode_strings(encoding, body.data() + 4, text_start - 4);
        if (!description.empty() && !description[0].empty()) return false;
        name = "comment";
        values = decode_strings(encoding, body.data() + text_start, body.size() - text_start);
        return true;
    }
    const known_field* row = known_field_by_id3(frame.id);
    if (!row || frame.id[0] != 'T') return false;
    name = row->host;
    values = decode_strings(encoding_of(frame), body.data() + 1, body.size() - 1);
    if (frame.id == "TCON") {
        std::vector<std::string> genres;
        for (const std::string& value : values)
            for (std::string& genre : genres_of(value)) genres.push_back(std::move(genre));
        values = std::move(genres);
    }
    return true;
}

// Whether the writer writes frames of this kind: those that can carry host fields,
// and the date parts of version 2.3 (TDAT, TIME). `name` and `values` tell the field
// it carries: "date" without values for a date part; `readable` false for a mapped
// text frame whose content cannot be read. A TXXX or COMM that carries no host field
// (or cannot be read) is no such frame: it is kept as it is.
bool written_by_writer(const id3_frame& frame, std::string& name, std::vector<std::string>& values, bool& readable) {
    readable = true;
    if (frame.opaque) return false;
    if (frame.id == "TDAT" || frame.id == "TIME") {
        name = "date";
        return true;
    }
    const known_field* row = known_field_by_id3(frame.id);
    bool mapped_text = row && frame.id[0] == 'T';
    try {
        if (frame_field(frame, name, values)) return true;
        if (!mapped_text || !frame.body.empty()) return false;
        name = row->host;  // an empty frame of a field
        return true;
    } catch (const vellora_io::exception_io_data&) {
        if (!mapped_text) return false;
        name = row->host;
        readable = false;
        return true;
    }
}

std::string key_of(const std::string& name) {
    std::string key = name;
    for (char& c : key) c = ascii_lower(c);
    return key;
}

void append_frame_size(std::vector<uint8_t>& out, unsigned version, size_t size) {
    if (version == 4) return append_syncsafe(out, size);
    if (size > 0xFFFFFFFFu) throw exception_overflow();
    append_be(out, static_cast<uint32_t>(size), 4);
}

void append_frame(std::vector<uint8_t>& out, unsigned version, const std::string& id, const std::vector<uint8_t>& data,
                  uint16_t flags) {
    append_text(out, id);
    append_frame_size(out, version, data.size());
    append_be(out, flags, 2);
    out.insert(out.end(), data.begin(), data.end());
}

// Text in a frame's encoding (UTF-8, ISO-8859-1 or UTF-16 with a byte-order mark),
// followed by the encoding's terminator when `terminated`.
void append_encoded(std::vector<uint8_t>& out, uint8_t encoding, const std::string& text, bool terminated) {
    if (encoding == kUtf16) {
        std::vector<uint8_t> wide = utf8_to_utf16le_with_bom(text);
        if (text.empty()) wide.clear();
        out.insert(out.end(), wide.begin(), wide.end());
        if (terminated) out.insert(out.end(), {0, 0});
        return;
    }
    std::string narrow = text;
    if (encoding == kLatin1) utf8_to_latin1(text, narrow);
    append_text(out, narrow);
    if (terminated) out.push_back(0);
}

// The frame ID that holds host field `name` in a tag of `version`: version 2.3 has no
// full date frame, so a date that is a plain year goes to TYER and any other stays in
// TDRC, where readers of 2.3 tags find it too.
std::string frame_id_of(const std::string& name, const std::vector<std::string>& values, unsigned version) {
    const known_field* row = known_field_by_host_name(name);
    if (!row) return "TXXX";
    std::string id = row->id3;
    if (id == "TDRC" && version == 3 && values.size() == 1 && values[0].size() == 4 &&
        values[0].find_first_not_of("0123456789") == std::string::npos)
        return "TYER";
    return id;
}

// The frame body of host field `name` with `values` in a tag of `version`.
std::vector<uint8_t> field_body(const std::string& id, const std::string& name, std::vector<std::string> values,
                                unsigned version) {
    uint8_t encoding = kUtf8;
    if (version == 3) {
        std::string unused;
        bool latin1 = id != "TXXX" || utf8_to_latin1(name, unused);
        for (const std::string& value : values) latin1 = latin1 && utf8_to_latin1(value, unused);
        encoding = latin1 ? kLatin1 : kUtf16;
    }
    std::vector<uint8_t> body{encoding};
    if (id == "COMM") {
        append_text(body, "eng");
        append_encoded(body, encoding, "", true);
    } else if (id == "TXXX") {
        append_encoded(body, encoding, name, true);
    }
    for (size_t value = 0; value < values.size(); ++value) {
        std::string& text = values[value];
        if (id == "TCON" && !text.empty() && text[0] == '(') text.insert(0, "(");  // not a genre number
        append_encoded(body, encoding, text, value + 1 < values.size());
    }
    return body;
}

}  // namespace

uint64_t id3v2_total_size(const uint8_t* header) {
    if (header[0] != 'I' || header[1] != 'D' || header[2] != '3' || header[3] == 0xFF || header[4] == 0xFF) return 0;
    for (int i = 6; i < 10; ++i)
        if (header[i] & 0x80) return 0;
    uint64_t size = id3v2_header_size + syncsafe(header + 6);
    if (header[3] == 4 && (header[5] & 0x10)) size += id3v2_header_size;  // footer
    return size;
}

id3_tag id3v2_parse(const uint8_t* data, size_t size) {
    if (size < id3v2_header_size || id3v2_total_size(data) == 0)
        throw vellora_io::exception_io_data("Not an ID3v2 tag");
    id3_tag tag;
    tag.version = data[3];
    if (tag.version < 3 || tag.version > 4)
        throw vellora_io::exception_io_unsupported_format("ID3v2." + std::to_string(tag.version) +
                                                          " tags are not supported");
    uint8_t flags = data[5];
    size_t body_size = syncsafe(data + 6);
    if (body_size > size - id3v2_header_size) throw vellora_io::exception_io_data_truncation();
    std::vector<uint8_t> body(data + id3v2_header_size, data + id3v2_header_size + body_size);
    bool tag_unsync = (flags & 0x80) != 0;
    if (tag_unsync && tag.version == 3) body = resynchronise(body.data(), body.size());

    byte_cursor in(body);
    if (flags & 0x40) {
        if (tag.version == 3) {
            in.skip(in.be(4));
        } else {
            uint32_t extended = syncsafe(in.take(4));
            if (extended < 6) throw vellora_io::exception_io_data("Damaged ID3v2 tag: bad extended header");
            in.skip(extended - 4);
        }
    }
    while (in.remaining() >= id3v2_header_size && valid_frame_id(in.here())) {
        id3_frame frame;
        frame.id = in.text(4);
        uint32_t frame_size = tag.version == 4 ? syncsafe(in.take(4)) : in.be(4);
        uint16_t frame_flags = static_cast<uint16_t>(in.be(2));
        const uint8_t* p = in.take(frame_size);
        frame.stored.assign(p, p + frame_size);
        frame.flags = frame_flags;
        std::vector<uint8_t> frame_body = frame.stored;
        if (tag.version == 3) {
            frame.opaque = (frame_flags & 0xC0) != 0;  // compressed or encrypted
            if (frame.opaque) {
                frame_body.clear();
            } else if (frame_flags & 0x20) {
                if (frame_body.empty()) throw vellora_io::exception_io_data_truncation();
                frame_body.erase(frame_body.begin());
            }
        } else {
            // A 2.4 tag unsynchronised as a whole stores every frame unsynchronised: the
            // frame says so itself once it is carried into a tag without that flag.
            if (tag_unsync) frame.flags |= 0x02;
            frame.opaque = (frame_flags & 0x0C) != 0;  // compressed or encrypted
            if (frame.opaque) {
                frame_body.clear();
            } else {
                size_t skip = ((frame_flags & 0x40) ? 1 : 0) + ((frame_flags & 0x01) ? 4 : 0);
                if (skip > frame_body.size()) throw vellora_io::exception_io_data_truncation();
                frame_body.erase(frame_body.begin(), frame_body.begin() + static_cast<ptrdiff_t>(skip));
                if ((frame_flags & 0x02) || tag_unsync)
                    frame_body = resynchronise(frame_body.data(), frame_body.size());
            }
        }
        frame.body = std::move(frame_body);
        tag.frames.push_back(std::move(frame));
    }
    return tag;
}

void id3v2_read_fields(const id3_tag& tag, file_info& out) {
    for (const id3_frame& frame : tag.frames) {
        std::string name;
        std::vector<std::string> values;
        if (!frame_field(frame, name, values)) continue;
        for (const std::string& value : values)
            if (!value.empty()) out.meta_add_value(name.c_str(), value.c_str());
    }
}

std::vector<uint8_t> id3v2_render(const file_info& info, const id3_tag* previous, size_t padding) {
    unsigned version = previous ? previous->version : 4;
    // The host fields of the old frames by key (name in lower case), and the key of
    // each old frame of the writer's kinds.
    struct old_field {
        std::string name;
        std::vector<std::string> values;
        bool readable = true;
    };
    std::map<std::string, old_field> old_fields;
    std::vector<std::pair<const id3_frame*, std::string>> old_frames;  // (frame, key or "" when kept anyway)
    if (previous)
        for (const id3_frame& frame : previous->frames) {
            std::string name;
            std::vector<std::string> values;
            bool readable = true;
            if (!written_by_writer(frame, name, values, readable)) {
                old_frames.emplace_back(&frame, std::string());
                continue;
            }
            std::string key = key_of(name);
            old_field& field = old_fields[key];
            // The field is named as the reader names it: after its first frame with a value.
            for (std::string& value : values) {
                if (value.empty()) continue;
                if (field.values.empty()) field.name = name;
                field.values.push_back(std::move(value));
            }
            field.readable = field.readable && readable;
            old_frames.emplace_back(&frame, key);
        }

    // The fields of `info` with their values; a field whose values are those of the old
    // frames keeps those frames as they are.
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> new_fields;
    std::vector<std::string> new_order;
    for (size_t field = 0; field < info.meta_get_count(); ++field) {
        std::string name = info.meta_enum_name(field);
        size_t count = info.meta_enum_value_count(field);
        if (name.empty() || count == 0) continue;
        std::vector<std::string> values;
        for (size_t value = 0; value < count; ++value) values.push_back(info.meta_enum_value(field, value));
        new_order.push_back(key_of(name));
        new_fields[key_of(name)] = {name, std::move(values)};
    }
    std::set<std::string> unchanged;
    for (const auto& [key, field] : old_fields) {
        auto now = new_fields.find(key);
        std::vector<std::string> values = now == new_fields.end() ? std::vector<std::string>() : now->second.second;
        bool same_name = now == new_fields.end() || now->second.first == field.name;
        if (field.readable && same_name && values == field.values) unchanged.insert(key);
    }

    std::vector<uint8_t> frames;
    for (const auto& [frame, key] : old_frames)
        if (key.empty() || unchanged.count(key)) append_frame(frames, version, frame->id, frame->stored, frame->flags);
    for (const std::string& key : new_order) {
        if (unchanged.count(key)) continue;
        const auto& [name, values] = new_fields[key];
        std::string id = frame_id_of(name, values, version);
        append_frame(frames, version, id, field_body(id, name, values, version), 0);
    }
    std::vector<uint8_t> out{'I', 'D', '3', static_cast<uint8_t>(version), 0, 0};
    append_syncsafe(out, frames.size() + padding);
    out.insert(out.end(), frames.begin(), frames.end());
    out.resize(out.size() + padding, 0);
    return out;
}

// ID3v2 tags: versions 2.3 and 2.4 read (unsynchronisation, extended headers, grouped
// frames handled; compressed or encrypted frames are not interpreted) and written in
// the version the file had (a new tag is 2.4), so that every frame of the old tag can
// be carried as it was stored: converting 2.3 to 2.4 would lose its compressed and
// encrypted frames and frames 2.4 does not have. A written tag holds, in their old
// order, every old frame that carries no host field or a field whose values did not
// change, each byte for byte with its flags; then the frames of the fields that did
// change (see tag_names.h: the mapped text frames, TXXX, and COMM without description),
// in UTF-8 (2.4) or in ISO-8859-1, else UTF-16 (2.3). Bad input throws
// vellora_io::exception_io_data or its family. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/api/file_info.h"

struct id3_frame {
    std::string id;
    uint16_t flags = 0;           // as stored, in the flag layout of the tag's version
    std::vector<uint8_t> stored;  // the bytes after the frame header as stored (flag data included)
    std::vector<uint8_t> body;    // the content: no flag data, no unsynchronisation
    bool opaque = false;          // compressed or encrypted: `body` is not interpreted
};

struct id3_tag {
    unsigned version = 4;  // the major version read
    std::vector<id3_frame> frames;
};

constexpr size_t id3v2_header_size = 10;

// The size of the whole tag (header, frames, padding, footer) whose 10-byte header is
// `header`; 0 when `header` does not start an ID3v2 tag.
uint64_t id3v2_total_size(const uint8_t* header);

// Parses a whole tag, header included.
id3_tag id3v2_parse(const uint8_t* data, size_t size);

// Appends the host fields of `tag` to `out` (each value of each frame).
void id3v2_read_fields(const id3_tag& tag, file_info& out);

// A tag with the metadata of `info`, in the version of `previous` (null: a new 2.4
// tag) and with its frames kept as described above, followed by `padding` zero bytes.
// Throws exception_overflow when it exceeds the format's 256 MiB.
std::vector<uint8_t> id3v2_render(const file_info& info, const id3_tag* previous, size_t padding);

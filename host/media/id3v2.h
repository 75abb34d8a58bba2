// ID3v2 tags: versions 2.3 and 2.4 read (unsynchronisation, extended headers, grouped
// frames handled; compressed or encrypted frames are not interpreted), version 2.4
// written in UTF-8. Tag writing replaces the frames that carry host fields (see
// tag_names.h: the mapped text frames, TXXX, and COMM without description) and keeps
// every other frame (pictures, private data, ...) as it was. Bad input throws
// vellora_io::exception_io_data or its family. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/api/file_info.h"

struct id3_frame {
    std::string id;
    std::vector<uint8_t> body;  // without unsynchronisation and flag data
    uint16_t flags = 0;         // v2.4 flags of a frame kept uninterpreted (compressed, encrypted)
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

// A version 2.4 tag with the metadata of `info` plus the frames of `previous` (may be
// null) that carry no host field, followed by `padding` zero bytes. Throws
// exception_overflow when it exceeds the format's 256 MiB.
std::vector<uint8_t> id3v2_render(const file_info& info, const id3_tag* previous, size_t padding);

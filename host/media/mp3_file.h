// MPEG audio files (MP3): the ID3v2 tag at the start (versions 2.3 and 2.4, written
// in the version the file had) and the technical information of the first frame (layer, sample
// rate, channels, bitrate; the length from a Xing/Info header, else from the bitrate).
// No decoding. Bad input throws vellora_io::exception_io_data or its family. Portable.
#pragma once

#include <cstdint>
#include <string>

#include "frame/api/file_info.h"
#include "media_file.h"

struct mpeg_frame_header {
    unsigned layer = 0;  // 1, 2 or 3
    unsigned sample_rate = 0;
    unsigned channels = 0;
    unsigned bitrate = 0;  // kbit/s; 0 for free format
    unsigned samples_per_frame = 0;
    unsigned side_info_size = 0;  // layer 3: bytes between header and a Xing header
};

// Decodes the 4-byte frame header at `p`; false when it is none.
bool mpeg_parse_header(const uint8_t* p, mpeg_frame_header& out);

void mp3_read_info(media_reader& file, file_info& out);

// Replaces the ID3v2 tag at the start (or adds a 2.4 one) with a tag of the same
// version holding the metadata of `info` and the old frames (id3v2.h); everything
// after the old tag (the audio, APE and ID3v1 tags at the end) stays byte for byte.
// Atomic: on failure the file is as it was.
void mp3_write_tags(const std::string& path, const file_info& info);

// RIFF/WAVE files: integer PCM of 8, 16, 24 or 32 bits and 32-bit IEEE float, plain or
// as WAVE_FORMAT_EXTENSIBLE, any number of channels. Tags live in an "id3 " chunk
// holding an ID3v2 tag (read and written); without one, a LIST/INFO chunk is read.
// The "id3 " chunk alone holds the tags when there is one: a LIST/INFO chunk beside it
// is neither read nor changed, so what was written is what is read back (a field
// removed does not come back from the older chunk).
// Bad input throws vellora_io::exception_io_data or its family. One thread per
// object. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/api/file_info.h"
#include "media_file.h"

struct wav_format {
    unsigned sample_rate = 0;
    unsigned channels = 0;
    unsigned bits = 0;         // per sample as stored: 8, 16, 24 or 32
    bool is_float = false;     // 32-bit IEEE float
    unsigned block_align = 0;  // bytes per frame (all channels)
};

struct riff_chunk {
    std::string id;
    uint64_t offset = 0;  // of the chunk's data, after its 8-byte header
    uint64_t size = 0;    // of the data, without the pad byte
};

// The chunks of a WAVE file and what its "fmt " chunk says.
struct wav_layout {
    wav_format format;
    std::vector<riff_chunk> chunks;  // in file order, the "fmt " and "data" ones included
    uint64_t end = 0;                // where the chunks end; bytes after them are no chunk
    const riff_chunk* find(const char* id) const;
    // The "data" chunk's size cut to whole frames and to the end of the file (a file
    // that was cut short plays what it holds).
    uint64_t data_bytes() const;
    uint64_t frame_count() const { return data_bytes() / format.block_align; }
};

wav_layout wav_read_layout(media_reader& file);

// Appends the technical information (codec, sample rate, channels, bits per sample),
// the length and the tags.
void wav_read_info(media_reader& file, file_info& out);

// Writes the metadata of `info` into the file's first "id3 " chunk, in its place (the
// frames kept as id3v2.h says), or into a new one after the last chunk. Every other
// chunk (LIST/INFO included), its pad byte and whatever follows the chunks stays byte
// for byte and in order. Atomic: on failure the file is as it was.
void wav_write_tags(const std::string& path, const file_info& info);

// Streams the samples as 32-bit floats (full scale -1.0 to 1.0), a few thousand frames
// at a time.
class wav_decoder {
public:
    explicit wav_decoder(const std::string& path);
    const wav_format& format() const { return m_layout.format; }
    // Fills `samples` with the next frames (channels interleaved); answers the number
    // of frames, 0 at the end.
    size_t read(std::vector<float>& samples);

    // Frames per read, fewer when that many frames would exceed max_chunk_bytes.
    static constexpr size_t frames_per_chunk = 4096;
    static constexpr size_t max_chunk_bytes = 1u << 20;

private:
    media_reader m_file;
    wav_layout m_layout;
    uint64_t m_data_offset = 0;
    uint64_t m_frames_left = 0;
    std::vector<uint8_t> m_raw;
};

// Converts `frames` frames of raw samples in `format` to floats. Exposed for tests.
void wav_samples_to_float(const wav_format& format, const uint8_t* raw, size_t frames, float* out);

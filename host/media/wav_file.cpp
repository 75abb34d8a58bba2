/*
 * Reads and rewrites WAV files and decodes their samples. wav_read_layout walks the RIFF chunks
 * once, parses the format chunk and records where each chunk lies. wav_read_info, wav_write_tags
 * and wav_decoder all work from that layout. Tags come from the first ID3 chunk, or failing that
 * from the first INFO list. Writing always stores an ID3 chunk, replacing the first one in place
 * or appending a new one, and copies every other chunk and any trailing bytes unchanged. Decoding
 * reads frames from the data chunk and converts them to interleaved floats.
 */
#include "wav_file.h"

#include <algorithm>
#include <cstring>

#include "id3v2.h"
#include "media_bytes.h"
#include "tag_names.h"
#include "text_encoding.h"

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Tags larger than this are not read (they would be held in memory whole).
constexpr uint64_t kMaxTagChunk = 64u << 20;

// Reads the common 16 bytes of fields. For the extensible form it then takes the real sample
// format from the first two bytes of the subformat GUID, whose other 14 bytes must match
// kGuidTail. Only 8, 16, 24 or 32-bit integer PCM and 32-bit float pass. block_align must equal
// channels times bytes per sample, e.g. 2 × 2 = 4 for 16-bit stereo, which wav_samples_to_float
// and wav_decoder rely on.
wav_format parse_fmt(const std::vector<uint8_t>& data) {
    byte_cursor in(data);
    uint16_t tag = static_cast<uint16_t>(in.le(2));
    wav_format format;
    format.channels = in.le(2);
    format.sample_rate = in.le(4);
    in.skip(4);  // bytes per second
    format.block_align = in.le(2);
    format.bits = in.le(2);
    if (tag == kFormatExtensible) {
        // The extension size must cover valid bits, channel mask and GUID: 2 + 4 + 16 = 22.
        if (in.le(2) < 22) throw vellora_io::exception_io_data("Damaged WAV file: short extensible format");
        in.skip(2 + 4);  // valid bits, channel mask
        tag = static_cast<uint16_t>(in.le(2));
        static const uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        if (std::memcmp(in.take(14), kGuidTail, 14) != 0)
            throw vellora_io::exception_io_unsupported_format("Unsupported WAV sample format");
    }
    if (tag == kFormatFloat) {
        if (format.bits != 32) throw vellora_io::exception_io_unsupported_format("Unsupported WAV float format");
        format.is_float = true;
    } else if (tag != kFormatPcm) {
        throw vellora_io::exception_io_unsupported_format("Unsupported WAV sample format");
    }
    if (format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32)
        throw vellora_io::exception_io_unsupported_format("Unsupported WAV sample size");
    if (format.channels == 0 || format.sample_rate == 0)
        throw vellora_io::exception_io_data("Damaged WAV file: no channels or no sample rate");
    if (format.block_align != format.channels * (format.bits / 8))
        throw vellora_io::exception_io_data("Damaged WAV file: frame size does not match the format");
    return format;
}

// Trailing NULs and spaces are dropped, so a value made only of them becomes empty.
std::string trimmed_text(const std::vector<uint8_t>& data, size_t from, size_t size) {
    size_t end = from + size;
    while (end > from && (data[end - 1] == 0 || data[end - 1] == ' ')) --end;
    return utf8_or_latin1(data.data() + from, end - from);
}

void read_info_list(const std::vector<uint8_t>& list, file_info& out) {
    byte_cursor in(list);
    in.skip(4);  // "INFO"
    while (in.remaining() >= 8) {
        std::string id = in.text(4);
        uint32_t size = in.le(4);
        size_t at = in.position();
        in.skip(size);
        // An odd-sized entry is followed by a pad byte, which is skipped when present.
        if (size & 1 && in.remaining() > 0) in.skip(1);
        const known_field* row = known_field_by_info(id);
        std::string value = trimmed_text(list, at, size);
        // Unknown chunk IDs and empty values add nothing.
        if (row && !value.empty()) out.meta_add_value(row->host, value.c_str());
    }
}

bool is_id3_chunk(const riff_chunk& chunk) { return chunk.id == "id3 " || chunk.id == "ID3 "; }

bool is_info_list(media_reader& file, const riff_chunk& chunk) {
    // The four-byte list type must lie inside the chunk before it is read.
    if (chunk.id != "LIST" || chunk.size < 4) return false;
    char type[4];
    file.read_exact(chunk.offset, type, 4);
    return std::memcmp(type, "INFO", 4) == 0;
}

std::vector<uint8_t> read_tag_chunk(media_reader& file, const riff_chunk& chunk) {
    if (chunk.size > kMaxTagChunk) throw vellora_io::exception_io_unsupported_format("WAV tag chunk too large");
    return file.read_vector(chunk.offset, static_cast<size_t>(chunk.size));
}

void append_chunk_header(std::vector<uint8_t>& out, const char* id, uint32_t size) {
    append_text(out, std::string(id, 4));
    append_le(out, size, 4);
}

}  // namespace

const riff_chunk* wav_layout::find(const char* id) const {
    for (const riff_chunk& chunk : chunks)
        if (chunk.id == id) return &chunk;
    return nullptr;
}

uint64_t wav_layout::data_bytes() const {
    const riff_chunk* data = find("data");
    // A partial frame at the end is ignored: 1001 bytes with block_align 4 give 1000.
    return data ? data->size - data->size % format.block_align : 0;
}

wav_layout wav_read_layout(media_reader& file) {
    uint8_t header[12];
    if (file.read_at(0, header, 12) < 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        throw vellora_io::exception_io_unsupported_format("Not a WAV file");
    wav_layout layout;
    uint64_t position = 12, end = file.size();
    // What the RIFF header says it holds; bytes after that (an appended tag, say) are no
    // chunks once the format and the audio are found. A size that does not fit the file
    // (streaming writers leave one) is not believed.
    uint64_t declared_end = 8 + static_cast<uint64_t>(byte_cursor(header + 4, 4).le(4));
    bool have_format = false;
    // Each pass reads one 8-byte chunk header; fewer than 8 bytes left ends the walk.
    while (position < end && end - position >= 8) {
        // Stops at the declared end only when that end lies inside the file and both format and
        // data have been seen. Otherwise chunks are read up to the real end of the file.
        if (position >= declared_end && declared_end <= end && have_format && layout.find("data")) break;
        uint8_t chunk_header[8];
        file.read_exact(position, chunk_header, 8);
        riff_chunk chunk;
        chunk.id.assign(reinterpret_cast<char*>(chunk_header), 4);
        chunk.size = byte_cursor(chunk_header + 4, 4).le(4);
        chunk.offset = position + 8;
        // The chunk claims more bytes than the file holds after its header.
        if (chunk.size > end - chunk.offset) {
            // Bytes after the audio that are no chunk (an appended tag, say) are left alone.
            if (have_format && layout.find("data")) break;
            // Any other overlong chunk, before the format and audio are both found, means the file
            // is truncated.
            if (chunk.id != "data") throw vellora_io::exception_io_data_truncation();
            chunk.size = end - chunk.offset;  // a recording cut short: play what is there
        }
        if (chunk.id == "fmt ") {
            if (have_format) throw vellora_io::exception_io_data("Damaged WAV file: two format chunks");
            if (chunk.size > 4096) throw vellora_io::exception_io_data("Damaged WAV file: format chunk too large");
            layout.format = parse_fmt(file.read_vector(chunk.offset, static_cast<size_t>(chunk.size)));
            have_format = true;
        } else if (chunk.id == "data" && layout.find("data")) {
            throw vellora_io::exception_io_data("Damaged WAV file: two data chunks");
        }
        // Every chunk is recorded, unknown ones included, so the writer can copy them back in
        // order.
        layout.chunks.push_back(chunk);
        // The next chunk starts after the body and, for odd sizes, a pad byte: a 5-byte chunk at
        // offset 12 puts the next one at 12 + 8 + 5 + 1 = 26.
        position = chunk.offset + chunk.size + (chunk.size & 1);
    }
    // A pad byte past the end of a cut-short file would put position beyond the file. The clamp
    // keeps the trailing copy in wav_write_tags at zero bytes.
    layout.end = position < end ? position : end;
    if (!have_format) throw vellora_io::exception_io_data("Damaged WAV file: no format chunk");
    if (!layout.find("data")) throw vellora_io::exception_io_data("Damaged WAV file: no data chunk");
    return layout;
}

void wav_read_info(media_reader& file, file_info& out) {
    wav_layout layout = wav_read_layout(file);
    const wav_format& format = layout.format;
    out.info_set("codec", format.is_float ? "PCM (float)" : "PCM");
    out.info_set("samplerate", std::to_string(format.sample_rate).c_str());
    out.info_set("channels", std::to_string(format.channels).c_str());
    out.info_set("bitspersample", std::to_string(format.bits).c_str());
    out.set_length(static_cast<double>(layout.frame_count()) / format.sample_rate);

    // An ID3 chunk wins over an INFO list, and only the first of either kind is read.
    for (const riff_chunk& chunk : layout.chunks)
        if (is_id3_chunk(chunk)) {
            std::vector<uint8_t> tag = read_tag_chunk(file, chunk);
            id3v2_read_fields(id3v2_parse(tag.data(), tag.size()), out);
            return;
        }
    for (const riff_chunk& chunk : layout.chunks)
        if (is_info_list(file, chunk)) {
            read_info_list(read_tag_chunk(file, chunk), out);
            return;
        }
}

void wav_write_tags(const std::string& path, const file_info& info) {
    media_replacement replacement(path);
    {
        media_reader file(path);
        wav_layout layout = wav_read_layout(file);
        const riff_chunk* holder = nullptr;  // the chunk that holds the tags, when there is one
        // Only the first ID3 chunk is replaced; any later ones are copied like other chunks.
        for (const riff_chunk& chunk : layout.chunks)
            if (is_id3_chunk(chunk)) {
                holder = &chunk;
                break;
            }
        id3_tag previous;
        if (holder) {
            std::vector<uint8_t> old_tag = read_tag_chunk(file, *holder);
            previous = id3v2_parse(old_tag.data(), old_tag.size());
        }
        std::vector<uint8_t> tag = id3v2_render(info, holder ? &previous : nullptr, 0);
        auto stored_size = [](uint64_t size) { return 8 + size + (size & 1); };
        // The RIFF size counts "WAVE" plus each chunk's header, body and pad byte, with the tag's
        // size in place of the old holder's or as an extra chunk. Example: fmt 16, data 1001 and a
        // new 300-byte tag give 4 + 24 + 1010 + 308 = 1346.
        uint64_t riff_size = 4 + (holder ? 0 : stored_size(tag.size()));
        for (const riff_chunk& chunk : layout.chunks)
            riff_size += stored_size(&chunk == holder ? tag.size() : chunk.size);
        // The RIFF size field holds only 32 bits.
        if (riff_size > 0xFFFFFFFFu) throw exception_overflow();

        std::vector<uint8_t> head;
        append_chunk_header(head, "RIFF", static_cast<uint32_t>(riff_size));
        append_text(head, "WAVE");
        replacement.write(head);
        // A replaced chunk keeps the ID spelling it had, and a new one is written as "id3 ". An
        // odd-sized tag gets a zero pad byte.
        auto write_tag_chunk = [&](const char* id) {
            std::vector<uint8_t> header;
            append_chunk_header(header, id, static_cast<uint32_t>(tag.size()));
            replacement.write(header);
            replacement.write(tag);
            if (tag.size() & 1) replacement.write("", 1);
        };
        // Chunks are written in their original order with their recorded sizes, so a data chunk
        // clamped in a cut-short file is stored with the size that is actually there.
        for (const riff_chunk& chunk : layout.chunks) {
            if (&chunk == holder) {
                write_tag_chunk(chunk.id.c_str());
                continue;
            }
            std::vector<uint8_t> header;
            append_chunk_header(header, chunk.id.c_str(), static_cast<uint32_t>(chunk.size));
            replacement.write(header);
            replacement.copy_from(file, chunk.offset, chunk.size);
            if (chunk.size & 1) {  // the pad byte as it was (a file cut short has none)
                uint64_t pad = chunk.offset + chunk.size;
                if (pad < file.size())
                    replacement.copy_from(file, pad, 1);
                else
                    replacement.write("", 1);
            }
        }
        // Without an ID3 chunk the tag goes after the last chunk, before any trailing bytes.
        if (!holder) write_tag_chunk("id3 ");
        // Bytes after the last chunk, such as an appended tag, are kept as they were.
        replacement.copy_from(file, layout.end, file.size() - layout.end);
    }
    replacement.commit();
}

// m_layout's initializer reads m_file, so m_file must come before m_layout in the class's member
// declarations, whose order sets the order of initialization.
wav_decoder::wav_decoder(const std::string& path) : m_file(path), m_layout(wav_read_layout(m_file)) {
    m_data_offset = m_layout.find("data")->offset;
    m_frames_left = m_layout.frame_count();
}

size_t wav_decoder::read(std::vector<float>& samples) {
    const wav_format& format = m_layout.format;
    // At least one frame is read per call, even when one frame is larger than max_chunk_bytes.
    size_t limit = std::max<size_t>(1, std::min(frames_per_chunk, max_chunk_bytes / format.block_align));
    // Once the data is used up, frames is 0: nothing is read and 0 is returned.
    size_t frames = static_cast<size_t>(m_frames_left < limit ? m_frames_left : limit);
    m_raw.resize(frames * format.block_align);
    m_file.read_exact(m_data_offset, m_raw.data(), m_raw.size());
    m_data_offset += m_raw.size();
    m_frames_left -= frames;
    // Samples are interleaved, with `channels` values per frame.
    samples.resize(frames * format.channels);
    wav_samples_to_float(format, m_raw.data(), frames, samples.data());
    return frames;
}

// raw holds frames × channels samples of bits / 8 bytes each, little-endian, in one of the layouts
// parse_fmt allows.
void wav_samples_to_float(const wav_format& format, const uint8_t* raw, size_t frames, float* out) {
    size_t count = frames * format.channels;
    for (size_t i = 0; i < count; ++i) {
        switch (format.bits) {
        // 8-bit samples are unsigned with 128 as zero: 0 gives -1.0 and 255 gives 0.9921875.
        case 8: out[i] = (static_cast<int>(raw[i]) - 128) / 128.0f; break;
        case 16: out[i] = static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8) / 32768.0f; break;
        case 24: {
            const uint8_t* p = raw + 3 * i;
            // The three bytes fill the top of a 32-bit word, and the right shift by 8 carries the
            // sign down: FF FF FF gives 0xFFFFFF00, then -1.
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                             static_cast<uint32_t>(p[2]) << 24) >>
                        8;
            out[i] = static_cast<float>(v / 8388608.0);
            break;
        }
        // Only 32-bit samples reach here, since parse_fmt allows no other size.
        default: {
            const uint8_t* p = raw + 4 * i;
            uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
            if (format.is_float) {
                float v;
                std::memcpy(&v, &bits, 4);
                out[i] = v;
            } else {
                // Integer samples are divided by 2^31, which puts them in [-1, 1).
                out[i] = static_cast<float>(static_cast<int32_t>(bits) / 2147483648.0);
            }
        }
        }
    }
}

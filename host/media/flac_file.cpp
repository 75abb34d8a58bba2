/*
 * Reads the stream information and Vorbis comments of FLAC files, and rewrites their tags.
 * read_layout finds the stream after any leading ID3v2 tag and lists its metadata blocks up to the
 * one marked last; both entry points start from it. flac_read_info decodes STREAMINFO's packed
 * fields and reads the first comment block. flac_write_tags copies the file into a
 * media_replacement, dropping the old comment and padding blocks. It places a new comment block
 * after STREAMINFO and 1024 bytes of padding at the end, then commits.
 */
#include "flac_file.h"

#include <cstring>
#include <vector>

#include "id3v2.h"
#include "media_bytes.h"
#include "tag_names.h"
#include "text_encoding.h"

namespace {

enum : uint8_t { kStreamInfo = 0, kPadding = 1, kVorbisComment = 4 };
// The largest size a 24-bit block size field can hold: 16777215.
constexpr uint32_t kMaxBlock = (1u << 24) - 1;
constexpr size_t kNewPadding = 1024;

struct flac_block {
    uint8_t type = 0;
    uint64_t offset = 0;  // of the block's data, after its 4-byte header
    uint32_t size = 0;
};

struct flac_layout {
    uint64_t stream_start = 0;  // where "fLaC" is
    std::vector<flac_block> blocks;
    uint64_t audio_start = 0;  // after the last metadata block
};

flac_layout read_layout(media_reader& file) {
    flac_layout layout;
    uint8_t head[id3v2_header_size];
    // A file too short for an ID3v2 header, or without one, leaves stream_start at 0.
    if (file.read_at(0, head, sizeof head) == sizeof head) layout.stream_start = id3v2_total_size(head);
    char magic[4];
    if (file.read_at(layout.stream_start, magic, 4) < 4 || std::memcmp(magic, "fLaC", 4) != 0)
        throw vellora_io::exception_io_unsupported_format("Not a FLAC file");
    uint64_t position = layout.stream_start + 4;
    for (bool last = false; !last;) {
        uint8_t header[4];
        file.read_exact(position, header, 4);
        flac_block block;
        // The high bit of the first header byte marks the last block; the low seven bits give its
        // type.
        last = (header[0] & 0x80) != 0;
        block.type = header[0] & 0x7F;
        if (block.type == 127) throw vellora_io::exception_io_data("Damaged FLAC file: bad metadata block");
        block.size = byte_cursor(header + 1, 3).be(3);
        block.offset = position + 4;
        // Compared by subtraction so that offset plus size cannot overflow.
        if (block.size > file.size() - block.offset) throw vellora_io::exception_io_data_truncation();
        layout.blocks.push_back(block);
        position = block.offset + block.size;
    }
    // STREAMINFO must come first and hold the 34 bytes that flac_read_info decodes.
    if (layout.blocks.empty() || layout.blocks[0].type != kStreamInfo || layout.blocks[0].size < 34)
        throw vellora_io::exception_io_data("Damaged FLAC file: no STREAMINFO block");
    layout.audio_start = position;
    return layout;
}

void read_vorbis_comment(const std::vector<uint8_t>& block, file_info& out) {
    byte_cursor in(block);
    in.skip(in.le(4));  // vendor
    uint32_t count = in.le(4);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = in.le(4);
        const uint8_t* p = in.take(size);
        const uint8_t* equals = static_cast<const uint8_t*>(std::memchr(p, '=', size));
        // Entries without '=' or with an empty name are skipped.
        if (!equals || equals == p) continue;
        std::string name(reinterpret_cast<const char*>(p), static_cast<size_t>(equals - p));
        std::string value = utf8_or_latin1(equals + 1, static_cast<size_t>(p + size - equals - 1));
        // Empty values are dropped, so a written "NAME=" reads back as nothing.
        if (value.empty()) continue;
        const known_field* row = known_field_by_vorbis(name);
        out.meta_add_value(row ? row->host : name.c_str(), value.c_str());
    }
}

std::vector<uint8_t> render_vorbis_comment(const file_info& info, const std::string& vendor) {
    std::vector<uint8_t> out;
    append_le(out, static_cast<uint32_t>(vendor.size()), 4);
    append_text(out, vendor);
    // The entry count is written as 0 and patched below, since skipped fields are known only after
    // the loop.
    size_t count_at = out.size();
    append_le(out, 0, 4);
    uint32_t count = 0;
    for (size_t field = 0; field < info.meta_get_count(); ++field) {
        std::string name = info.meta_enum_name(field);
        // A name containing '=' would end at the wrong place when read back.
        if (name.empty() || name.find('=') != std::string::npos) continue;
        const known_field* row = known_field_by_host_name(name);
        if (row) {
            name = row->vorbis;
        } else {
            // Names the table does not know are upper-cased in ASCII: "mood" becomes "MOOD".
            for (char& c : name)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        for (size_t value = 0; value < info.meta_enum_value_count(field); ++value) {
            std::string entry = name + "=" + info.meta_enum_value(field, value);
            append_le(out, static_cast<uint32_t>(entry.size()), 4);
            append_text(out, entry);
            ++count;
        }
    }
    for (int i = 0; i < 4; ++i) out[count_at + i] = static_cast<uint8_t>(count >> (8 * i));
    return out;
}

void append_block_header(std::vector<uint8_t>& out, uint8_t type, size_t size, bool last) {
    if (size > kMaxBlock) throw exception_overflow();
    out.push_back(static_cast<uint8_t>(type | (last ? 0x80 : 0)));
    // The high bit of the type byte marks the last block, and the size follows in three big-endian
    // bytes.
    append_be(out, static_cast<uint32_t>(size), 3);
}

}  // namespace

void flac_read_info(media_reader& file, file_info& out) {
    flac_layout layout = read_layout(file);
    std::vector<uint8_t> info = file.read_vector(layout.blocks[0].offset, 34);
    // 16+16 block sizes, 24+24 frame sizes, then 20 bits rate, 3 channels-1, 5 bits-1, 36 samples.
    unsigned rate = static_cast<unsigned>(info[10]) << 12 | info[11] << 4 | info[12] >> 4;
    unsigned channels = (info[12] >> 1 & 7) + 1;
    unsigned bits = ((info[12] & 1) << 4 | info[13] >> 4) + 1;
    // The 36-bit sample count is the low nibble of byte 13 followed by four big-endian bytes.
    uint64_t samples = static_cast<uint64_t>(info[13] & 0x0F) << 32 | byte_cursor(&info[14], 4).be(4);
    // A rate of 0 would make the division for the length meaningless.
    if (rate == 0) throw vellora_io::exception_io_data("Damaged FLAC file: no sample rate");
    out.info_set("codec", "FLAC");
    out.info_set("samplerate", std::to_string(rate).c_str());
    out.info_set("channels", std::to_string(channels).c_str());
    out.info_set("bitspersample", std::to_string(bits).c_str());
    // 441000 samples at 44100 Hz give a length of 10.0 seconds.
    out.set_length(static_cast<double>(samples) / rate);
    for (const flac_block& block : layout.blocks)
        if (block.type == kVorbisComment) {
            read_vorbis_comment(file.read_vector(block.offset, block.size), out);
            return;
        }
}

void flac_write_tags(const std::string& path, const file_info& info) {
    media_replacement replacement(path);
    {
        media_reader file(path);
        flac_layout layout = read_layout(file);
        // The default vendor is used when the file has no comment block. Otherwise the vendor of
        // the last comment block found is kept.
        std::string vendor = "Vellora reference host";
        for (const flac_block& block : layout.blocks)
            if (block.type == kVorbisComment) {
                std::vector<uint8_t> data = file.read_vector(block.offset, block.size);
                byte_cursor in(data);
                vendor = in.text(in.le(4));
            }
        std::vector<uint8_t> comment = render_vorbis_comment(info, vendor);

        // The leading bytes up to and including "fLaC" are copied unchanged.
        replacement.copy_from(file, 0, layout.stream_start + 4);  // a leading ID3v2 tag and "fLaC"
        for (const flac_block& block : layout.blocks) {
            // The old comment and padding blocks are dropped. Every other block is rewritten with
            // the last flag cleared, because the new padding comes last.
            if (block.type == kVorbisComment || block.type == kPadding) continue;
            std::vector<uint8_t> header;
            append_block_header(header, block.type, block.size, false);
            replacement.write(header);
            replacement.copy_from(file, block.offset, block.size);
            // The new comment block goes directly after STREAMINFO.
            if (block.type == kStreamInfo) {
                std::vector<uint8_t> comment_header;
                append_block_header(comment_header, kVorbisComment, comment.size(), false);
                replacement.write(comment_header);
                replacement.write(comment);
            }
        }
        std::vector<uint8_t> padding;
        append_block_header(padding, kPadding, kNewPadding, true);
        padding.resize(padding.size() + kNewPadding, 0);
        replacement.write(padding);
        // The audio frames after the old metadata are copied unchanged.
        replacement.copy_from(file, layout.audio_start, file.size() - layout.audio_start);
    }
    // The inner scope has already ended the reader's life when commit runs.
    replacement.commit();
}

void flac_refuse_decoding() {
    throw vellora_io::exception_io_unsupported_format("FLAC decoding is not supported by this host");
}

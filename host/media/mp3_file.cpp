/*
 * Reads an MPEG audio file's leading ID3v2 tag and its first frame header, and rewrites that tag.
 * mp3_read_info merges the tag's fields into the file_info. When measuring the audio it leaves out
 * a trailing 128-byte ID3v1 tag. It scans up to 64 KiB after the tag for a frame sync, then takes
 * the length from a Xing/Info frame count or else from the bitrate. mp3_write_tags streams a new
 * tag and then every byte after the old one into a media_replacement, which is committed only
 * after the reader's scope has closed.
 */
#include "mp3_file.h"

#include <cstring>
#include <vector>

#include "id3v2.h"
#include "media_bytes.h"

namespace {

// How far after the tag the first frame is looked for.
constexpr size_t kSyncSearch = 64 * 1024;
// A tag is read whole into memory, so a larger one is refused as unsupported rather than loaded.
constexpr uint64_t kMaxTag = 64u << 20;
constexpr size_t kPadding = 1024;

// The size of the ID3v2 tag at the start, 0 when there is none.
uint64_t leading_tag_size(media_reader& file) {
    // A file shorter than the header has no tag.
    uint8_t header[id3v2_header_size];
    if (file.read_at(0, header, sizeof header) < sizeof header) return 0;
    return id3v2_total_size(header);
}

}  // namespace

// Needs four readable bytes at p. The sync is eleven set bits. Reserved version and layer values,
// bitrate index 15 and sample-rate index 3 are rejected, which makes a false sync inside the audio
// less likely to be taken. Example: version bits 2 (MPEG-2) with rate index 0 give 44100 >> 1 =
// 22050 Hz, and layer 3 there gets 576 samples per frame and 17 bytes of side information in
// stereo.
bool mpeg_parse_header(const uint8_t* p, mpeg_frame_header& out) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    unsigned version = p[1] >> 3 & 3;  // 0: 2.5, 2: 2, 3: 1
    unsigned layer_bits = p[1] >> 1 & 3;
    unsigned bitrate_index = p[2] >> 4, rate_index = p[2] >> 2 & 3;
    if (version == 1 || layer_bits == 0 || bitrate_index == 15 || rate_index == 3) return false;
    static const unsigned kRates[3] = {44100, 48000, 32000};
    static const unsigned kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    bool mpeg1 = version == 3;
    out.layer = 4 - layer_bits;
    out.sample_rate = kRates[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    // Channel mode 3 is a single channel; every other mode has two.
    out.channels = (p[3] >> 6) == 3 ? 1 : 2;
    out.bitrate = kBitrates[mpeg1 ? 0 : 1][out.layer - 1][bitrate_index];
    out.samples_per_frame = out.layer == 1 ? 384 : out.layer == 2 || mpeg1 ? 1152 : 576;
    out.side_info_size = mpeg1 ? (out.channels == 1 ? 17 : 32) : (out.channels == 1 ? 9 : 17);
    return true;
}

void mp3_read_info(media_reader& file, file_info& out) {
    uint64_t tag_size = leading_tag_size(file);
    if (tag_size > 0) {
        if (tag_size > kMaxTag) throw vellora_io::exception_io_unsupported_format("ID3v2 tag too large");
        std::vector<uint8_t> tag = file.read_vector(0, static_cast<size_t>(tag_size));
        id3v2_read_fields(id3v2_parse(tag.data(), tag.size()), out);
    }
    uint64_t audio_end = file.size();
    uint8_t trailer[3];
    // An ID3v1 tag ends the file; 128 bytes before the end of a short file can lie in the
    // ID3v2 tag, which is no such thing.
    if (audio_end >= tag_size + 128 && file.read_at(audio_end - 128, trailer, 3) == 3 &&
        std::memcmp(trailer, "TAG", 3) == 0)
        audio_end -= 128;

    // The 48 bytes past the search range cover the 4-byte header, the largest side information
    // (32) and the 12 bytes of Xing fields. That way a frame found at the last searched offset can
    // still have its Xing header checked inside head.
    std::vector<uint8_t> head(kSyncSearch + 4 + 36 + 8);
    head.resize(file.read_at(tag_size, head.data(), head.size()));
    mpeg_frame_header frame;
    size_t at = 0;
    for (; at + 4 <= head.size() && at < kSyncSearch; ++at)
        if (mpeg_parse_header(head.data() + at, frame)) break;
    // Reaching either bound of the loop means no header was found.
    if (at + 4 > head.size() || at >= kSyncSearch) {
        if (tag_size > 0) return;  // a tag without audio: the tags are all there is
        throw vellora_io::exception_io_unsupported_format("Not an MPEG audio file");
    }
    out.info_set("codec", frame.layer == 3 ? "MP3" : frame.layer == 2 ? "MP2" : "MP1");
    out.info_set("samplerate", std::to_string(frame.sample_rate).c_str());
    out.info_set("channels", std::to_string(frame.channels).c_str());
    if (frame.bitrate) out.info_set("bitrate", std::to_string(frame.bitrate).c_str());

    // A Xing or Info header in the first frame counts the frames.
    size_t xing = at + 4 + frame.side_info_size;
    // Bit 0 of the Xing flags says that a frame count follows. Example: 1000 frames of 1152
    // samples at 44100 Hz give about 26.1 s.
    if (frame.layer == 3 && xing + 12 <= head.size() &&
        (std::memcmp(&head[xing], "Xing", 4) == 0 || std::memcmp(&head[xing], "Info", 4) == 0) &&
        (head[xing + 7] & 1)) {
        uint32_t frames = byte_cursor(&head[xing + 8], 4).be(4);
        out.set_length(static_cast<double>(frames) * frame.samples_per_frame / frame.sample_rate);
    } else if (frame.bitrate) {
        // Without a frame count the length assumes a constant bitrate: 1,280,000 audio bytes at
        // 128 kbit/s give 80 s. Bytes before the first sync are not counted.
        uint64_t audio_bytes = audio_end > tag_size + at ? audio_end - tag_size - at : 0;
        out.set_length(static_cast<double>(audio_bytes) * 8 / (frame.bitrate * 1000.0));
    }
}

void mp3_write_tags(const std::string& path, const file_info& info) {
    media_replacement replacement(path);
    {
        media_reader file(path);
        uint64_t tag_size = leading_tag_size(file);
        id3_tag previous;
        if (tag_size > 0) {
            if (tag_size > kMaxTag) throw vellora_io::exception_io_unsupported_format("ID3v2 tag too large");
            std::vector<uint8_t> tag = file.read_vector(0, static_cast<size_t>(tag_size));
            previous = id3v2_parse(tag.data(), tag.size());
        }
        // The old tag's parsed frames are handed to the renderer so the new tag can carry them
        // over.
        replacement.write(id3v2_render(info, tag_size > 0 ? &previous : nullptr, kPadding));
        // Everything from the end of the old tag to the end of the file is copied unchanged.
        replacement.copy_from(file, tag_size, file.size() - tag_size);
    }
    replacement.commit();
}

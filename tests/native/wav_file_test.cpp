// WAV files: decoding every sample format, technical information, damaged files, and
// tags in the "id3 " chunk and the LIST/INFO chunk.
#include "host/media/wav_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "frame/file_info_impl.h"
#include "host/media/id3v2.h"
#include "host/media/media_formats.h"
#include "media_fixtures.h"

using namespace media_fixtures;
using namespace std::string_literals;

namespace {

// One decoding case: the "fmt " chunk bytes, whose channel count sits at offset 2 and sample rate
// at offset 4 as the checks below read them, and the expected samples in channel-interleaved
// order.
struct decode_case {
    const char* name;
    bytes fmt;
    bytes raw;                  // data chunk content
    std::vector<float> expect;  // decoded samples
};

// Calls read until it returns zero frames and appends each chunk, so the result holds every sample
// of every channel interleaved; rate and channels come from the decoder's format before the first
// read.
std::vector<float> decode_all(const std::string& path, unsigned& rate, unsigned& channels) {
    wav_decoder decoder(path);
    rate = decoder.format().sample_rate;
    channels = decoder.format().channels;
    std::vector<float> all, chunk;
    while (decoder.read(chunk) > 0) all.insert(all.end(), chunk.begin(), chunk.end());
    return all;
}

// Writes each value as width little-endian bytes: le_bytes({0xC000}, 2) gives 00 C0, which a
// 16-bit decoder reads as -16384.
bytes le_bytes(std::initializer_list<uint32_t> values, size_t width) {
    bytes out;
    for (uint32_t v : values) append_le(out, v, width);
    return out;
}

}  // namespace

TEST(WavFile, DecodesEverySampleFormat) {
    const float one_float = 0.25f;
    uint32_t float_bits;
    // The float cases store 0.25f by its bit pattern, because le_bytes takes integers.
    std::memcpy(&float_bits, &one_float, 4);
    // The expectations show the scaling: 8-bit samples are unsigned around 128 and divided by 128
    // (192 gives 64/128 = 0.5), wider integers are signed and divided by 2 to the power of bits
    // minus one (0xC000 gives -0.5, 0xFFFFFF is -1 in 24 bits and gives -1/8388608), and format
    // tag 3 passes floats through.
    const decode_case cases[] = {
        {"8-bit mono", wav_fmt(1, 1, 8000, 8), {0, 128, 255, 192}, {-1.0f, 0.0f, 127 / 128.0f, 0.5f}},
        {"16-bit stereo",
         wav_fmt(1, 2, 44100, 16),
         le_bytes({0x8000, 0x7FFF, 0x4000, 0xC000}, 2),
         {-1.0f, 32767 / 32768.0f, 0.5f, -0.5f}},
        {"24-bit mono",
         wav_fmt(1, 1, 48000, 24),
         le_bytes({0x800000, 0x400000, 0xFFFFFF}, 3),
         {-1.0f, 0.5f, -1 / 8388608.0f}},
        {"32-bit int mono", wav_fmt(1, 1, 96000, 32), le_bytes({0x80000000u, 0x40000000u}, 4), {-1.0f, 0.5f}},
        {"32-bit float mono", wav_fmt(3, 1, 44100, 32), le_bytes({float_bits}, 4), {0.25f}},
        {"extensible 16-bit, 6 channels",
         wav_fmt_extensible(1, 6, 48000, 16),
         le_bytes({0, 0x4000, 0x8000, 0, 0, 0xC000}, 2),
         {0, 0.5f, -1.0f, 0, 0, -0.5f}},
        {"extensible float stereo",
         wav_fmt_extensible(3, 2, 44100, 32),
         le_bytes({float_bits, float_bits}, 4),
         {0.25f, 0.25f}},
    };
    scratch_folder folder;
    for (const decode_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same t.wav with just a format chunk and a data chunk.
        std::string path = folder.file("t.wav", riff_wave(chunk_bytes("fmt ", c.fmt) + chunk_bytes("data", c.raw)));
        unsigned rate = 0, channels = 0;
        std::vector<float> got = decode_all(path, rate, channels);
        EXPECT_EQ(rate, byte_cursor(c.fmt.data() + 4, 4).le(4));
        EXPECT_EQ(channels, byte_cursor(c.fmt.data() + 2, 2).le(2));
        EXPECT_EQ(got, c.expect);
    }
}

TEST(WavFile, DeliversChunksOfAFewThousandFramesInOrder) {
    scratch_folder folder;
    // simple_wav(n) makes n frames of 16-bit stereo whose samples count up from zero, which the
    // in-order check divides by 32768.
    std::string path = folder.file("long.wav", simple_wav(10000));
    wav_decoder decoder(path);
    std::vector<size_t> sizes;
    std::vector<float> chunk;
    float next = 0;
    bool in_order = true;
    while (size_t frames = decoder.read(chunk)) {
        sizes.push_back(frames);
        for (float v : chunk) in_order = in_order && v == next++ / 32768.0f;
    }
    // 10000 frames arrive as two full chunks of 4096 and the remaining 10000 - 8192 = 1808.
    EXPECT_EQ(sizes, (std::vector<size_t>{4096, 4096, 1808}));
    EXPECT_TRUE(in_order);

    // Many channels: chunks stay within a megabyte.
    bytes wide = riff_wave(chunk_bytes("fmt ", wav_fmt(1, 1000, 8000, 32)) + chunk_bytes("data", bytes(4000 * 300)));
    wav_decoder wide_decoder(folder.file("wide.wav", wide));
    sizes.clear();
    while (size_t frames = wide_decoder.read(chunk)) sizes.push_back(frames);
    EXPECT_EQ(sizes, (std::vector<size_t>{262, 38}));
}

TEST(WavFile, ReportsTechnicalInformationAndLength) {
    scratch_folder folder;
    // 12000 data bytes at 3 bytes per mono frame are 4000 frames, which at 8000 Hz last 0.5 s.
    std::string path = folder.file(
        "info.WAV", riff_wave(chunk_bytes("fmt ", wav_fmt(1, 1, 8000, 24)) + chunk_bytes("data", bytes(3 * 4000))));
    file_info_impl info;
    media_read_info(path, info);
    EXPECT_STREQ(info.info_get("codec"), "PCM");
    EXPECT_STREQ(info.info_get("samplerate"), "8000");
    EXPECT_STREQ(info.info_get("channels"), "1");
    EXPECT_STREQ(info.info_get("bitspersample"), "24");
    EXPECT_DOUBLE_EQ(info.get_length(), 0.5);
}

TEST(WavFile, PlaysWhatACutShortFileHolds) {
    bytes file = simple_wav(100);
    file.resize(file.size() - 7);  // the data chunk's size says 400 bytes, 393 are there
    scratch_folder folder;
    unsigned rate, channels;
    // The 393 bytes hold 98 whole 4-byte frames; the three bytes of the partial frame are dropped,
    // leaving 196 samples.
    EXPECT_EQ(decode_all(folder.file("cut.wav", file), rate, channels).size(), 98u * 2);
}

TEST(WavFile, RefusesDamagedAndUnsupportedFiles) {
    enum kind { unsupported, damaged, truncated };
    bytes data = chunk_bytes("data", bytes(8));
    // A 10-byte format chunk and a LIST chunk claiming 0xff bytes with four present count as
    // truncated, while a readable format chunk with zero channels counts as damaged.
    struct bad_case {
        const char* name;
        bytes file;
        kind expect;
    } cases[] = {
        {"empty", {}, unsupported},
        {"not RIFF", text("RIFX----WAVE"), unsupported},
        {"RIFF but not WAVE", text("RIFF\x04\0\0\0AVI "s), unsupported},
        {"ADPCM", riff_wave(chunk_bytes("fmt ", wav_fmt(2, 1, 8000, 4)) + data), unsupported},
        {"12-bit", riff_wave(chunk_bytes("fmt ", wav_fmt(1, 1, 8000, 12)) + data), unsupported},
        {"16-bit float", riff_wave(chunk_bytes("fmt ", wav_fmt(3, 1, 8000, 16)) + data), unsupported},
        {"no format chunk", riff_wave(data), damaged},
        {"no data chunk", riff_wave(chunk_bytes("fmt ", wav_fmt(1, 1, 8000, 16))), damaged},
        {"no channels", riff_wave(chunk_bytes("fmt ", wav_fmt(1, 0, 8000, 16)) + data), damaged},
        {"format chunk cut short", riff_wave(chunk_bytes("fmt ", bytes(10)) + data), truncated},
        {"chunk beyond the end", riff_wave(chunk_bytes("fmt ", wav_fmt(1, 1, 8000, 16)) + text("LIST\xff\0\0\0INFO"s)),
         truncated},
    };
    scratch_folder folder;
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder.file("bad.wav", c.file);
        file_info_impl info;
        // The specific handlers come before the general one; a case that throws nothing is
        // recorded by ADD_FAILURE, and an exception of another type fails the test.
        try {
            media_read_info(path, info);
            ADD_FAILURE() << "no exception";
        } catch (const vellora_io::exception_io_data_truncation&) {
            EXPECT_EQ(c.expect, truncated);
        } catch (const vellora_io::exception_io_unsupported_format&) {
            EXPECT_EQ(c.expect, unsupported);
        } catch (const vellora_io::exception_io_data&) {
            EXPECT_EQ(c.expect, damaged);
        }
        // The decoder refuses every one of these files too, with an exception catchable as
        // exception_io_data.
        EXPECT_THROW(wav_decoder{path}, vellora_io::exception_io_data);
    }
}

TEST(WavFile, ReadsTheInfoListWhenThereIsNoId3Chunk) {
    // ISFT has no field, so seven of the eight chunks come back in chunk order; INAM's trailing
    // NUL is dropped and ICMT's byte 0xE9 comes back as the UTF-8 pair C3 A9.
    bytes list = text("INFO") + chunk_bytes("INAM", text("Song\0"s)) + chunk_bytes("IART", text("Band")) +
                 chunk_bytes("IPRD", text("Record")) + chunk_bytes("ICRD", text("1999")) +
                 chunk_bytes("ITRK", text("7")) + chunk_bytes("IGNR", text("Jazz")) +
                 chunk_bytes("ICMT", text("Caf\xe9")) + chunk_bytes("ISFT", text("ignored"));
    scratch_folder folder;
    std::string path = folder.file("info.wav", simple_wav(4, chunk_bytes("LIST", list)));
    file_info_impl info;
    media_read_info(path, info);
    const std::pair<const char*, const char*> expect[] = {
        {"title", "Song"},    {"artist", "Band"}, {"album", "Record"},       {"date", "1999"},
        {"tracknumber", "7"}, {"genre", "Jazz"},  {"comment", "Caf\xc3\xa9"}};
    ASSERT_EQ(info.meta_get_count(), std::size(expect));
    for (size_t i = 0; i < std::size(expect); ++i) {
        EXPECT_STREQ(info.meta_enum_name(i), expect[i].first);
        EXPECT_STREQ(info.meta_enum_value(i, 0), expect[i].second);
    }
}

TEST(WavFile, WritesTagsIntoAnId3ChunkKeepingAudioAndOtherChunks) {
    bytes list = text("INFO") + chunk_bytes("INAM", text("Old title"));
    bytes other = chunk_bytes("cue ", text("odd"));
    scratch_folder folder;
    // The LIST and the 3-byte "cue " chunk go between format and data, as the chunk order checked
    // below shows.
    std::string path = folder.file("tag.wav", simple_wav(1001, chunk_bytes("LIST", list) + other));
    file_info_impl info;
    media_read_info(path, info);
    EXPECT_STREQ(info.meta_get("title"), "Old title");

    // "ARTIST" and "artist" become one field with two values, which is why three fields come back
    // and artist value 1 is "Two".
    info.meta_remove_all();
    info.meta_add_value("Title", "New \xe2\x99\xab title");
    info.meta_add_value("ARTIST", "One");
    info.meta_add_value("artist", "Two");
    info.meta_add_value("SENT_TO_DEVICE", "2007-11-28 10:13:31");
    media_write_tags(path, info);

    file_info_impl back;
    media_read_info(path, back);
    ASSERT_EQ(back.meta_get_count(), 3u);
    EXPECT_STREQ(back.meta_get("title"), "New \xe2\x99\xab title");
    EXPECT_STREQ(back.meta_get("artist", 1), "Two");
    EXPECT_STREQ(back.meta_get("sent_to_device"), "2007-11-28 10:13:31");
    EXPECT_DOUBLE_EQ(back.get_length(), 1001 / 44100.0);

    // The audio is the same, the odd-sized chunk and the INFO list kept, the RIFF size right.
    media_reader file(path);
    wav_layout layout = wav_read_layout(file);
    std::vector<std::string> ids;
    for (const riff_chunk& c : layout.chunks) ids.push_back(c.id);
    // The tags go into a new "id3 " chunk after data, and the chunks before it keep their order.
    EXPECT_EQ(ids, (std::vector<std::string>{"fmt ", "LIST", "cue ", "data", "id3 "}));
    EXPECT_EQ(file.read_vector(layout.find("LIST")->offset, list.size()), list);
    // The RIFF size at offset 4 counts every byte after the 8-byte RIFF header.
    EXPECT_EQ(byte_cursor(file.read_vector(4, 4)).le(4) + 8, file.size());
    // In an untagged simple_wav file the data chunk ends the file, so its last data->size bytes
    // are the original samples.
    bytes original = simple_wav(1001);
    const riff_chunk* data = layout.find("data");
    EXPECT_EQ(file.read_vector(data->offset, static_cast<size_t>(data->size)),
              bytes(original.end() - static_cast<ptrdiff_t>(data->size), original.end()));
    EXPECT_EQ(folder.entry_count(), 1u);  // no temporary file left beside it
}

// Once there is an "id3 " chunk it alone holds the tags: what was written is what is read
// back, whatever an older LIST/INFO chunk beside it says, before or after it.
TEST(WavFile, TheId3ChunkWinsOverTheInfoListWhenBothAreThere) {
    bytes list = chunk_bytes("LIST", text("INFO") + chunk_bytes("INAM", text("Info title")) +
                                         chunk_bytes("IART", text("Info artist")) + chunk_bytes("ICMT", text("Note")));
    // Each case reads the file, replaces the written fields, removes the listed ones and writes;
    // the fields read back are compared sorted, so order does not matter.
    struct precedence_case {
        const char* name;
        bool id3_first;                                            // the "id3 " chunk before the LIST chunk
        std::vector<std::pair<const char*, const char*>> written;  // fields written over the read ones
        std::vector<const char*> removed;
        std::vector<std::string> expect;  // read back
    } cases[] = {
        {"a field both carry: the written value",
         false,
         {{"title", "New title"}},
         {},
         {"title=New title", "artist=Info artist", "comment=Note"}},
        {"a field removed stays removed", false, {}, {"artist"}, {"title=Info title", "comment=Note"}},
        {"sending adds one field, the others read as before",
         false,
         {{"SENT_TO_DEVICE", "2007-11-28 10:13:31"}},
         {},
         {"title=Info title", "artist=Info artist", "comment=Note", "SENT_TO_DEVICE=2007-11-28 10:13:31"}},
        {"the id3 chunk before the list",
         true,
         {{"comment", "Other"}},
         {"title"},
         {"artist=Info artist", "comment=Other"}},
    };
    for (const precedence_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_folder folder;
        // Only the id3_first case puts this older tag in the file, ahead of the LIST; the others
        // start with just the LIST, so their first write creates the "id3 " chunk.
        bytes old_id3 = chunk_bytes("id3 ", tag_bytes(4, frame_bytes(4, "TIT2", text_body(3, "Info title")) +
                                                             frame_bytes(4, "TPE1", text_body(3, "Info artist")) +
                                                             frame_bytes(4, "COMM", text_body(3, "eng\0Note"s))));
        std::string path = folder.file("both.wav", c.id3_first ? simple_wav(5, old_id3 + list) : simple_wav(5, list));
        file_info_impl info;
        media_read_info(path, info);
        for (auto [name, value] : c.written) {
            // Removing first makes the written value replace the read one instead of becoming a
            // second value.
            info.meta_remove_field(name);
            info.meta_add_value(name, value);
        }
        for (const char* name : c.removed) info.meta_remove_field(name);
        media_write_tags(path, info);
        file_info_impl back;
        media_read_info(path, back);
        std::vector<std::string> fields;
        for (size_t f = 0; f < back.meta_get_count(); ++f)
            fields.push_back(std::string(back.meta_enum_name(f)) + "=" + back.meta_enum_value(f, 0));
        std::vector<std::string> expect = c.expect;
        std::sort(fields.begin(), fields.end());
        std::sort(expect.begin(), expect.end());
        EXPECT_EQ(fields, expect);
        bytes written = read_file(path);
        // In every case the LIST chunk survives the write byte for byte.
        EXPECT_NE(std::search(written.begin(), written.end(), list.begin(), list.end()), written.end());
    }
}

TEST(WavFile, BytesAfterTheChunksAreReadPastAndKept) {
    bytes trailer = text("TAGTitle") + bytes(120, 0);  // an ID3v1 tag appended by some program
    scratch_folder folder;
    std::string path = folder.file("trailer.wav", simple_wav(3) + trailer);
    file_info_impl info;
    media_read_info(path, info);
    // The length of exactly 3 frames shows the 128 trailing bytes are not read as audio.
    EXPECT_DOUBLE_EQ(info.get_length(), 3 / 44100.0);
    info.meta_add_value("title", "T");
    media_write_tags(path, info);
    bytes written = read_file(path);
    // After the write the trailer is still the file's last 128 bytes.
    EXPECT_EQ(bytes(written.end() - static_cast<ptrdiff_t>(trailer.size()), written.end()), trailer);
    file_info_impl back;
    media_read_info(path, back);
    EXPECT_STREQ(back.meta_get("title"), "T");
}

TEST(WavFile, RewritingKeepsId3FramesThatCarryNoField) {
    // APIC body in field order: text encoding 0, the MIME type and its NUL, picture type 3, an
    // empty description's NUL, then the image bytes.
    bytes picture = bytes{0} + text("image/png") + bytes{0, 3, 0, 0x89, 'P', 'N', 'G'};
    bytes tag = tag_bytes(4, frame_bytes(4, "TIT2", text_body(3, "T")) + frame_bytes(4, "APIC", picture));
    scratch_folder folder;
    std::string path = folder.file("pic.wav", simple_wav(2, chunk_bytes("id3 ", tag)));
    // info is never read from the file, so it carries only album: the write drops TIT2, keeps
    // APIC, which maps to no field, and puts it ahead of the new TALB.
    file_info_impl info;
    info.meta_add_value("album", "A");
    media_write_tags(path, info);

    media_reader file(path);
    wav_layout layout = wav_read_layout(file);
    const riff_chunk* chunk = layout.find("id3 ");
    ASSERT_NE(chunk, nullptr);
    bytes written = file.read_vector(chunk->offset, static_cast<size_t>(chunk->size));
    id3_tag parsed = id3v2_parse(written.data(), written.size());
    ASSERT_EQ(parsed.frames.size(), 2u);
    EXPECT_EQ(parsed.frames[0].id, "APIC");
    EXPECT_EQ(parsed.frames[0].body, picture);
    EXPECT_EQ(parsed.frames[1].id, "TALB");
}

TEST(WavFile, AFailedTagWriteLeavesTheFileAsItWas) {
    bytes damaged = riff_wave(chunk_bytes("fmt ", wav_fmt(1, 1, 8000, 16)) + chunk_bytes("data", bytes(4)) +
                              chunk_bytes("id3 ", text("ID3\x04\0\0\0\0\0\x7f"s)));  // tag size beyond the chunk
    scratch_folder folder;
    std::string path = folder.file("keep.wav", damaged);
    file_info_impl info;
    info.meta_add_value("title", "x");
    // The failed write must leave the damaged file byte for byte as it was and no temporary file
    // beside it; writing to a missing file throws exception_io and creates nothing.
    EXPECT_THROW(media_write_tags(path, info), vellora_io::exception_io_data);
    EXPECT_EQ(read_file(path), damaged);
    EXPECT_EQ(folder.entry_count(), 1u);
    EXPECT_THROW(media_write_tags(folder.path() + "/missing.wav", info), vellora_io::exception_io);
    EXPECT_EQ(folder.entry_count(), 1u);
}

// MP3 files: ID3v2.3 and 2.4 tags in the variants writers produce, the first frame's
// technical information, and tag writing.
#include "host/media/mp3_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "frame/file_info_impl.h"
#include "host/media/id3v2.h"
#include "host/media/media_formats.h"
#include "media_fixtures.h"

using namespace media_fixtures;
using namespace std::string_literals;

namespace {

// (name, values joined by "|") of every field, in order.
std::vector<std::string> fields_of(const file_info& info) {
    std::vector<std::string> out;
    for (size_t f = 0; f < info.meta_get_count(); ++f) {
        std::string line = std::string(info.meta_enum_name(f)) + "=";
        for (size_t v = 0; v < info.meta_enum_value_count(f); ++v)
            line += (v ? "|" : "") + std::string(info.meta_enum_value(f, v));
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> fields_of_tag(const bytes& tag) {
    file_info_impl info;
    id3v2_read_fields(id3v2_parse(tag.data(), tag.size()), info);
    return fields_of(info);
}

bytes unsynchronised(const bytes& in) {
    bytes out;
    for (size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (in[i] == 0xFF && (i + 1 == in.size() || in[i + 1] == 0 || (in[i + 1] & 0xE0) == 0xE0)) out.push_back(0);
    }
    return out;
}

}  // namespace

TEST(Id3v2, ReadsTheVariantsOfBothVersions) {
    bytes utf16_title = bytes{1} + utf16le_with_bom(u"T\u00eftle \U0001F3B5");
    bytes latin1_comm = bytes{0} + text("eng") + bytes{0} + text("Nice\xe9");
    bytes described_comm = bytes{3} + text("eng") + text("iTunNORM\0 0000"s);
    bytes txxx = bytes{3} + text("SENT_TO_DEVICE\0"s) + text("2007-11-28 10:13:31");
    bytes ext_v3 = bytes{0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    bytes ext_v4 = syncsafe(6) + bytes{1, 0};
    bytes unsync_body = text_body(0, "A\xff\xe0Z");  // FF E0 needs unsynchronisation
    struct read_case {
        const char* name;
        bytes tag;
        std::vector<std::string> expect;
    } cases[] = {
        {"v2.3 UTF-16 title, Latin-1 comment, year",
         tag_bytes(3, frame_bytes(3, "TIT2", utf16_title) + frame_bytes(3, "COMM", latin1_comm) +
                          frame_bytes(3, "TYER", text_body(0, "1987")) + frame_bytes(3, "COMM", described_comm)),
         {"title=T\xc3\xaftle \xf0\x9f\x8e\xb5", "comment=Nice\xc3\xa9", "date=1987"}},
        {"v2.3 unsynchronised with an extended header",
         tag_bytes(3, unsynchronised(ext_v3 + frame_bytes(3, "TPE1", unsync_body)), 0xC0),
         {"artist=A\xc3\xbf\xc3\xa0Z"}},
        {"v2.4 UTF-8 multiple values, TXXX, UTF-16BE, padding",
         tag_bytes(4,
                   frame_bytes(4, "TPE1", text_body(3, "One\0Two\0"s)) + frame_bytes(4, "TXXX", txxx) +
                       frame_bytes(4, "TALB", bytes{2, 0, 'A', 0, 'l'}) + frame_bytes(4, "TPE2", text_body(3, "Band")),
                   0, 64),
         {"artist=One|Two", "SENT_TO_DEVICE=2007-11-28 10:13:31", "album=Al", "album artist=Band"}},
        {"v2.4 extended header, frame unsynchronisation with data length, grouping",
         tag_bytes(4,
                   ext_v4 + frame_bytes(4, "TPE1", syncsafe(unsync_body.size()) + unsynchronised(unsync_body), 0x0003) +
                       frame_bytes(4, "TCON", bytes{7} + text_body(3, "Jazz"), 0x0040),
                   0x40),
         {"artist=A\xc3\xbf\xc3\xa0Z", "genre=Jazz"}},
        {"v2.4 compressed frame left alone, invalid UTF-8 read as Latin-1",
         tag_bytes(4, frame_bytes(4, "TIT2", bytes{0x78, 0x9c, 1, 2}, 0x0009) +
                          frame_bytes(4, "TRCK", text_body(3, "3/1\xff"))),
         {"tracknumber=3/1\xc3\xbf"}},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fields_of_tag(c.tag), c.expect);
    }
}

TEST(Id3v2, ReadsGenresNamedByNumber) {
    struct genre_case {
        unsigned version;
        std::string value;
        std::vector<std::string> expect;
    } cases[] = {
        {3, "(17)", {"genre=Rock"}},
        {3, "(13)(17)", {"genre=Pop|Rock"}},
        {3, "(4)Eurodisco", {"genre=Eurodisco"}},
        {3, "((Parens)", {"genre=(Parens)"}},
        {3, "(RX)(CR)", {"genre=Remix|Cover"}},
        {3, "(200)", {"genre=200"}},
        {4, "8\0Free text"s, {"genre=Jazz|Free text"}},
        {4, "1999", {"genre=1999"}},
    };
    for (const genre_case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fields_of_tag(tag_bytes(c.version, frame_bytes(c.version, "TCON", text_body(3, c.value)))), c.expect);
    }
    // A genre written with a bracket first reads back as written.
    file_info_impl info;
    info.meta_add_value("genre", "(17) and more");
    EXPECT_EQ(fields_of_tag(id3v2_render(info, nullptr, 0)), std::vector<std::string>{"genre=(17) and more"});
}

TEST(Id3v2, RefusesWhatItCannotRead) {
    struct bad_case {
        const char* name;
        bytes tag;
    } cases[] = {
        {"version 2.2", text("ID3\x02\0\0\0\0\0\x0a"s) + text("TT2\0\0\x04\0abc"s)},
        {"size beyond the data", tag_bytes(4, frame_bytes(4, "TIT2", text_body(3, "x"))) + bytes{}},
        {"frame beyond the tag", text("ID3\x04\0\0\0\0\0\x0c"s) + text("TIT2\0\0\0\x7f\0\0\x03x"s)},
        {"unknown encoding", tag_bytes(4, frame_bytes(4, "TIT2", text_body(9, "x")))},
        {"bad syncsafe size", text("ID3\x04\0\0\0\0\x80\0"s)},
    };
    cases[1].tag.resize(cases[1].tag.size() - 2);
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(fields_of_tag(c.tag), vellora_io::exception_io_data);
    }
}

TEST(Mp3File, ReadsTheFirstFrameAfterTheTag) {
    scratch_folder folder;
    struct info_case {
        const char* name;
        bytes file;
        const char* channels;
        double length;
    } cases[] = {
        {"stereo after a tag with padding", tag_bytes(4, {}, 0, 100) + mpeg_frames(100), "2", 100 * 417 * 8 / 128000.0},
        {"mono after junk, ID3v1 at the end", bytes(5, 0) + mpeg_frames(10, true) + text("TAG") + bytes(125, 0), "1",
         (10 * 417) * 8 / 128000.0},
    };
    for (const info_case& c : cases) {
        SCOPED_TRACE(c.name);
        file_info_impl info;
        media_read_info(folder.file("a.mp3", c.file), info);
        EXPECT_STREQ(info.info_get("codec"), "MP3");
        EXPECT_STREQ(info.info_get("samplerate"), "44100");
        EXPECT_STREQ(info.info_get("bitrate"), "128");
        EXPECT_STREQ(info.info_get("channels"), c.channels);
        EXPECT_NEAR(info.get_length(), c.length, 1e-9);
    }
    // A Xing header counts the frames: 1000 frames of 1152 samples.
    bytes xing = mpeg_frames(2);
    std::memcpy(&xing[4 + 32], "Xing\0\0\0\x01\0\0\x03\xe8", 12);
    file_info_impl info;
    media_read_info(folder.file("x.mp3", xing), info);
    EXPECT_NEAR(info.get_length(), 1000 * 1152 / 44100.0, 1e-9);
    EXPECT_THROW(media_read_info(folder.file("text.mp3", text("just some text")), info),
                 vellora_io::exception_io_unsupported_format);
}

TEST(Mp3File, WritesVersion24KeepingAudioAndOtherFrames) {
    bytes picture = bytes{0} + text("image/jpeg") + bytes{0, 3, 0, 0xFF, 0xD8};
    bytes old_tag =
        tag_bytes(3, frame_bytes(3, "TIT2", text_body(0, "Old")) + frame_bytes(3, "APIC", picture) +
                         frame_bytes(3, "TYER", text_body(0, "1990")) + frame_bytes(3, "TDAT", text_body(0, "0101")));
    bytes audio = mpeg_frames(3) + text("TAG") + bytes(125, 1);
    scratch_folder folder;
    std::string path = folder.file("w.Mp3", old_tag + audio);
    file_info_impl info;
    media_read_info(path, info);
    EXPECT_EQ(fields_of(info), (std::vector<std::string>{"title=Old", "date=1990"}));

    info.meta_remove_field("title");
    info.meta_add_value("comment", "first");
    info.meta_add_value("comment", "second");
    info.meta_add_value("tracknumber", "4/12");
    info.meta_add_value("Mood", "calm");
    media_write_tags(path, info);

    bytes written = read_file(path);
    uint64_t tag_size = id3v2_total_size(written.data());
    ASSERT_GT(tag_size, 0u);
    EXPECT_EQ(written[3], 4);
    EXPECT_EQ(bytes(written.begin() + static_cast<ptrdiff_t>(tag_size), written.end()), audio);
    id3_tag tag = id3v2_parse(written.data(), static_cast<size_t>(tag_size));
    std::vector<std::string> ids;
    for (const id3_frame& f : tag.frames) ids.push_back(f.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"APIC", "TDRC", "COMM", "TRCK", "TXXX"}));
    EXPECT_EQ(tag.frames[0].body, picture);
    file_info_impl back;
    media_read_info(path, back);
    EXPECT_EQ(fields_of(back),
              (std::vector<std::string>{"date=1990", "comment=first|second", "tracknumber=4/12", "Mood=calm"}));
    EXPECT_STREQ(back.info_get("samplerate"), "44100");
}

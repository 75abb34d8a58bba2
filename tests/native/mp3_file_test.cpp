// MP3 files: ID3v2.3 and 2.4 tags in the variants writers produce, the first frame's
// technical information, and tag writing.
#include "host/media/mp3_file.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Goes through id3v2_parse and id3v2_read_fields just as a file read does; a parse error
// propagates to the caller, which the refusal test relies on.
std::vector<std::string> fields_of_tag(const bytes& tag) {
    file_info_impl info;
    id3v2_read_fields(id3v2_parse(tag.data(), tag.size()), info);
    return fields_of(info);
}

// Applies ID3v2 unsynchronisation by inserting a zero after each 0xFF whose next byte is zero or
// has its top three bits set, and after a final 0xFF. For example, FF E0 becomes FF 00 E0, which
// the reader must undo to recover the text.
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
    // This comment carries a description, iTunNORM, and the first case expects only the
    // undescribed Latin-1 comment, so a described COMM must not become the comment field.
    bytes described_comm = bytes{3} + text("eng") + text("iTunNORM\0 0000"s);
    bytes txxx = bytes{3} + text("SENT_TO_DEVICE\0"s) + text("2007-11-28 10:13:31");
    // A v2.3 extended header is a 4-byte size of 6 followed by 2 flag bytes and a 4-byte padding
    // size. The 0xC0 passed with it below sets the header's unsynchronisation and extended-header
    // bits.
    bytes ext_v3 = bytes{0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    // In v2.4 the extended header size is syncsafe and counts the whole header: 4 size bytes, a
    // flag-byte count of 1 and one zero flag byte, 6 in all.
    bytes ext_v4 = syncsafe(6) + bytes{1, 0};
    // Read as Latin-1, FF and E0 are ÿ and à, which is why the artist is expected as
    // "A\xc3\xbf\xc3\xa0Z" in UTF-8.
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
    // Each expected list follows frame order and leaves out frames that yield no field, such as
    // the described COMM and the compressed TIT2 (flags 0x0009). The TRCK value "3/1\xff" is not
    // valid UTF-8, so all of it is read as Latin-1.
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fields_of_tag(c.tag), c.expect);
    }
}

// A number in brackets names a genre (17 is Rock) and several give several values. Text after the
// number replaces it, as with Eurodisco. A doubled opening bracket stands for one literal bracket.
// RX and CR are the remix and cover words, and (200) is kept as the number. In v2.4, 8 as its own
// value maps to Jazz while 1999 stays as written.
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
    // Rendered with no previous tag; reading it back must not take the leading "(17)" as genre 17.
    info.meta_add_value("genre", "(17) and more");
    EXPECT_EQ(fields_of_tag(id3v2_render(info, nullptr, 0)), std::vector<std::string>{"genre=(17) and more"});
}

// Every case must throw exception_io_data. They cover version 2.2 with its three-letter IDs, frame
// size 0x7f inside a tag of 0x0c bytes, text encoding 9, and a size byte of 0x80 whose top bit a
// syncsafe integer cannot have.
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
    // Cutting two bytes leaves the header's size larger than the data that follows, which is the
    // "size beyond the data" case.
    cases[1].tag.resize(cases[1].tag.size() - 2);
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(fields_of_tag(c.tag), vellora_io::exception_io_data);
    }
}

// Without a Xing header, length is audio bytes times 8 over the bitrate. For example, 100 frames
// of 417 bytes at 128 kbit/s give 333600 / 128000 = 2.60625 s. The leading junk and the trailing
// ID3v1 tag are not counted.
TEST(Mp3File, ReadsTheFirstFrameAfterTheTag) {
    scratch_folder folder;
    bytes short_audio = mpeg_frames(1);
    // The 40 bytes are well under one 417-byte frame and under the 128 bytes an ID3v1 tag takes,
    // so the length expected is 40 * 8 / 128000 = 0.0025 s.
    short_audio.resize(40);
    struct info_case {
        const char* name;
        bytes file;
        const char* channels;
        double length;
    } cases[] = {
        {"stereo after a tag with padding", tag_bytes(4, {}, 0, 100) + mpeg_frames(100), "2", 100 * 417 * 8 / 128000.0},
        {"mono after junk, ID3v1 at the end", bytes(5, 0) + mpeg_frames(10, true) + text("TAG") + bytes(125, 0), "1",
         (10 * 417) * 8 / 128000.0},
        // 40 bytes of audio: 128 bytes before the end is the title's "TAG", not an ID3v1 tag.
        {"short audio after a tag whose title holds TAG 128 bytes before the end",
         tag_bytes(3, frame_bytes(3, "TIT2", text_body(0, "TAG" + std::string(85, 'x')))) + short_audio, "2",
         40 * 8 / 128000.0},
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
    // The Xing tag is written after the 4-byte header and the 32 bytes of stereo MPEG-1 side
    // information. Flags 00 00 00 01 announce a frame count and 00 00 03 E8 is 1000 frames, so the
    // length is 1000 * 1152 / 44100, about 26.12 s.
    std::memcpy(&xing[4 + 32], "Xing\0\0\0\x01\0\0\x03\xe8", 12);
    file_info_impl info;
    media_read_info(folder.file("x.mp3", xing), info);
    EXPECT_NEAR(info.get_length(), 1000 * 1152 / 44100.0, 1e-9);
    // A file with no MPEG frame at all is refused as an unsupported format, not as a data error.
    EXPECT_THROW(media_read_info(folder.file("text.mp3", text("just some text")), info),
                 vellora_io::exception_io_unsupported_format);
}

TEST(Mp3File, WritesInTheTagsOwnVersionKeepingAudioAndOtherFrames) {
    bytes picture = bytes{0} + text("image/jpeg") + bytes{0, 3, 0, 0xFF, 0xD8};
    bytes old_tag =
        tag_bytes(3, frame_bytes(3, "TIT2", text_body(0, "Old")) + frame_bytes(3, "APIC", picture) +
                         frame_bytes(3, "TYER", text_body(0, "1990")) + frame_bytes(3, "TDAT", text_body(0, "0101")));
    // The audio ends in an ID3v1 tag ("TAG" plus 125 bytes), which must survive byte for byte
    // behind the rewritten ID3v2 tag.
    bytes audio = mpeg_frames(3) + text("TAG") + bytes(125, 1);
    scratch_folder folder;
    // The mixed-case extension checks that the file is still handled as MP3.
    std::string path = folder.file("w.Mp3", old_tag + audio);
    file_info_impl info;
    media_read_info(path, info);
    // TYER and TDAT together give date=1990 here, and the picture frame gives no text field.
    EXPECT_EQ(fields_of(info), (std::vector<std::string>{"title=Old", "date=1990"}));

    // The new metadata drops title, gives comment two values, and adds tracknumber and Mood. Mood
    // has no frame of its own and comes back as a TXXX frame, while both comments share one COMM
    // frame.
    info.meta_remove_field("title");
    info.meta_add_value("comment", "first");
    info.meta_add_value("comment", "second");
    info.meta_add_value("tracknumber", "4/12");
    info.meta_add_value("Mood", "calm");
    media_write_tags(path, info);

    bytes written = read_file(path);
    // The tag size comes from the tag header. Byte 3 is the major version, which must stay 3
    // because the old tag was v2.3, and every byte after the tag must equal the old audio.
    uint64_t tag_size = id3v2_total_size(written.data());
    ASSERT_GT(tag_size, 0u);
    EXPECT_EQ(written[3], 3);
    EXPECT_EQ(bytes(written.begin() + static_cast<ptrdiff_t>(tag_size), written.end()), audio);
    id3_tag tag = id3v2_parse(written.data(), static_cast<size_t>(tag_size));
    std::vector<std::string> ids;
    for (const id3_frame& f : tag.frames) ids.push_back(f.id);
    // The date did not change: its year and day frames stay.
    EXPECT_EQ(ids, (std::vector<std::string>{"APIC", "TYER", "TDAT", "COMM", "TRCK", "TXXX"}));
    // The picture stays first and unchanged because no field maps to it; new frames only follow
    // the kept ones.
    EXPECT_EQ(tag.frames[0].body, picture);
    file_info_impl back;
    media_read_info(path, back);
    EXPECT_EQ(fields_of(back),
              (std::vector<std::string>{"date=1990", "comment=first|second", "tracknumber=4/12", "Mood=calm"}));
    // The sample rate reads again only if the new tag's size still leads the reader to the first
    // audio frame.
    EXPECT_STREQ(back.info_get("samplerate"), "44100");
}

// Each old frame either stays exactly as stored (flags, flag data, encoding) or goes
// with a field that changed; compressed and encrypted frames always stay.
TEST(Id3v2, KeepsEveryFrameWhoseFieldDidNotChangeAsStored) {
    // A v2.3 compressed frame starts with a plain 4-byte decompressed size, while v2.4 uses a
    // syncsafe data length before the data.
    bytes compressed3 = bytes{0, 0, 0, 20} + bytes{0x78, 0x9c, 1, 2, 3};
    bytes compressed4 = syncsafe(20) + bytes{0x78, 0x9c, 1, 2, 3};
    bytes utf16_title = bytes{1} + utf16le_with_bom(u"Old");
    // The cases cover the remaining rules. A new date drops TYER, TDAT and TIME and adds TDRC.
    // With no fields at all, both titles go but a lone TDAT stays, as it makes no date field.
    // Renaming Mood to MOOD rewrites its TXXX frame.
    struct keep_case {
        const char* name;
        bytes old_tag;
        std::vector<std::pair<const char*, const char*>> fields;  // the whole new metadata
        std::vector<std::string> kept;                            // old frame IDs kept as stored, in order
        std::vector<std::string> added;                           // new frame IDs after them
    } cases[] = {
        {"2.3: sending adds one frame, the rest stays",
         tag_bytes(3, frame_bytes(3, "TIT2", utf16_title) + frame_bytes(3, "TXXX", compressed3, 0x0080) +
                          frame_bytes(3, "PRIV", bytes{0x80, 1, 2}, 0x0040) +
                          frame_bytes(3, "TPE1", bytes{5} + text_body(0, "Grouped"), 0x0020) +
                          frame_bytes(3, "TYER", text_body(0, "1999")) + frame_bytes(3, "TDAT", text_body(0, "2811")) +
                          frame_bytes(3, "TORY", text_body(0, "1990")) + frame_bytes(3, "TSIZ", text_body(0, "9"))),
         {{"title", "Old"}, {"artist", "Grouped"}, {"date", "1999"}, {"SENT_TO_DEVICE", "2007-11-28 10:13:31"}},
         {"TIT2", "TXXX", "PRIV", "TPE1", "TYER", "TDAT", "TORY", "TSIZ"},
         {"TXXX"}},
        {"2.3: a new date takes the old year and day with it",
         tag_bytes(3, frame_bytes(3, "TYER", text_body(0, "1999")) + frame_bytes(3, "TDAT", text_body(0, "2811")) +
                          frame_bytes(3, "TIME", text_body(0, "1013")) +
                          frame_bytes(3, "COMM", text_body(0, "engiTunNORM\0 1"s))),
         {{"date", "2001-02-03"}},
         {"COMM"},
         {"TDRC"}},
        {"2.3: a field removed takes its frames, a date part alone stays",
         tag_bytes(3, frame_bytes(3, "TIT2", text_body(0, "A")) + frame_bytes(3, "TDAT", text_body(0, "2811")) +
                          frame_bytes(3, "TIT2", text_body(0, "B"))),
         {},
         {"TDAT"},
         {}},
        {"2.4: compressed, encrypted, grouped and unsynchronised frames stay",
         tag_bytes(4, frame_bytes(4, "APIC", compressed4, 0x0009) + frame_bytes(4, "PRIV", bytes{0x80, 1}, 0x0004) +
                          frame_bytes(4, "TIT2", bytes{7} + text_body(3, "T"), 0x0040) +
                          frame_bytes(4, "TALB", syncsafe(4) + text_body(3, "A\xff"), 0x0003)),
         {{"title", "T"}, {"album", "A\xc3\xbf"}, {"artist", "New"}},
         {"APIC", "PRIV", "TIT2", "TALB"},
         {"TPE1"}},
        {"2.4: a changed value is written anew, a renamed field too",
         tag_bytes(4, frame_bytes(4, "TIT2", text_body(3, "T")) + frame_bytes(4, "TXXX", text_body(3, "Mood\0calm"s)) +
                          frame_bytes(4, "TPE1", text_body(3, "One\0Two"s))),
         {{"title", "T2"}, {"MOOD", "calm"}, {"artist", "One"}, {"artist", "Two"}},
         {"TPE1"},
         {"TIT2", "TXXX"}},
    };
    for (const keep_case& c : cases) {
        SCOPED_TRACE(c.name);
        id3_tag old_tag = id3v2_parse(c.old_tag.data(), c.old_tag.size());
        file_info_impl info;
        // Fields are added in list order, and a repeated name such as artist adds a second value
        // to the same field.
        for (auto [name, value] : c.fields) info.meta_add_value(name, value);
        bytes written = id3v2_render(info, &old_tag, 0);
        id3_tag tag = id3v2_parse(written.data(), written.size());
        // Rendering against the old tag must keep its version, 3 or 4.
        EXPECT_EQ(tag.version, old_tag.version);
        std::vector<std::string> kept, added;
        // A written frame counts as old when its ID, stored bytes and flags equal an old frame
        // found after the previous match, so kept frames must keep their old order. Once any frame
        // counts as added, all later ones do too, which checks that new frames come after every
        // kept one.
        size_t next_old = 0;
        for (const id3_frame& frame : tag.frames) {
            bool is_old = false;
            for (size_t o = next_old; o < old_tag.frames.size() && !is_old; ++o)
                if (old_tag.frames[o].id == frame.id && old_tag.frames[o].stored == frame.stored &&
                    old_tag.frames[o].flags == frame.flags) {
                    is_old = true;
                    next_old = o + 1;
                }
            (is_old && added.empty() ? kept : added).push_back(frame.id);
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(added, c.added);
        // Whatever stayed or was added, the fields read back are the new metadata.
        std::vector<std::string> expect;
        for (size_t f = 0; f < info.meta_get_count(); ++f) {
            std::string line = std::string(info.meta_enum_name(f)) + "=";
            for (size_t v = 0; v < info.meta_enum_value_count(f); ++v)
                line += (v ? "|" : "") + std::string(info.meta_enum_value(f, v));
            expect.push_back(line);
        }
        std::vector<std::string> read = fields_of_tag(written);
        std::sort(read.begin(), read.end());
        std::sort(expect.begin(), expect.end());
        EXPECT_EQ(read, expect);
    }
}

// Version 2.3 text is Latin-1 (encoding 0) when every character fits, as with Café, and UTF-16
// (encoding 1) otherwise. An empty title takes encoding 0.
TEST(Id3v2, WritesVersion23TextInLatin1OrUtf16) {
    struct text_case {
        const char* value;
        uint8_t encoding;
    } cases[] = {{"Caf\xc3\xa9", 0}, {"T\xc3\xaftle \xe2\x99\xab \xf0\x9f\x8e\xb5", 1}, {"", 0}};
    // The previous tag is v2.3, so the render keeps that version; its TPE1 goes because artist is
    // not among the new fields.
    bytes old_tag = tag_bytes(3, frame_bytes(3, "TPE1", text_body(0, "x")));
    id3_tag previous = id3v2_parse(old_tag.data(), old_tag.size());
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.value);
        file_info_impl info;
        info.meta_add_value("title", c.value);
        info.meta_add_value("Custom \xe2\x99\xab", "v");
        bytes written = id3v2_render(info, &previous, 0);
        id3_tag tag = id3v2_parse(written.data(), written.size());
        // Asserted rather than expected, so the indexing into the two frames below stays in range.
        ASSERT_EQ(tag.frames.size(), 2u);
        EXPECT_EQ(tag.frames[0].id, "TIT2");
        EXPECT_EQ(tag.frames[0].body[0], c.encoding);
        EXPECT_EQ(tag.frames[1].body[0], 1);  // the name needs UTF-16
        std::vector<std::string> expect{"Custom \xe2\x99\xab=v"};
        // An empty title is still written as a TIT2 frame but reads back as no field, so the title
        // line is expected only for a non-empty value.
        if (*c.value) expect.insert(expect.begin(), std::string("title=") + c.value);
        EXPECT_EQ(fields_of_tag(written), expect);
    }
}

// FLAC files: STREAMINFO and Vorbis comments read, tags written, decoding refused.
#include "host/media/flac_file.h"

#include <gtest/gtest.h>

#include "frame/file_info_impl.h"
#include "host/media/media_formats.h"
#include "media_fixtures.h"

using namespace media_fixtures;

namespace {

// Builds a FLAC stream with the standard block types in this order: the marker, STREAMINFO (0), a
// picture (6), a Vorbis comment (4), then 10 bytes of padding (1) flagged as the last block,
// followed by the frames.
bytes sample_flac(const std::vector<std::string>& comments, const bytes& frames) {
    return text("fLaC") + flac_block(0, flac_streaminfo(96000, 6, 24, 0x123456789ull), false) +
           flac_block(6, text("picture data"), false) + flac_block(4, vorbis_comment("encoder 1.0", comments), false) +
           flac_block(1, bytes(10), true) + frames;
}

}  // namespace

TEST(FlacFile, ReadsStreamInfoAndVorbisComments) {
    scratch_folder folder;
    // Of these eight comments only four fields survive. Entries with an empty value, an empty name
    // or no "=" are dropped. Both ARTIST spellings merge into one field, whose second value is B.
    bytes flac = sample_flac(
        {"TITLE=Song", "artist=A", "ARTIST=B", "ALBUM ARTIST=Band", "Mood=calm", "EMPTY=", "=x", "noequals"},
        bytes{0xFF, 0xF8, 1, 2});
    // Each check runs on the bare file and again with tag_bytes prepended, so reading must find
    // the same stream behind that prefix.
    for (const bytes& file : {flac, tag_bytes(4, {}, 0, 20) + flac}) {
        file_info_impl info;
        media_read_info(folder.file("a.flac", file), info);
        EXPECT_STREQ(info.info_get("codec"), "FLAC");
        EXPECT_STREQ(info.info_get("samplerate"), "96000");
        EXPECT_STREQ(info.info_get("channels"), "6");
        EXPECT_STREQ(info.info_get("bitspersample"), "24");
        // The length is the STREAMINFO sample count divided by the 96000 Hz rate.
        EXPECT_DOUBLE_EQ(info.get_length(), 0x123456789ull / 96000.0);
        ASSERT_EQ(info.meta_get_count(), 4u);
        EXPECT_STREQ(info.meta_enum_name(0), "title");
        EXPECT_STREQ(info.meta_get("artist", 1), "B");
        EXPECT_STREQ(info.meta_get("album artist"), "Band");
        EXPECT_STREQ(info.meta_enum_name(3), "Mood");
    }
}

TEST(FlacFile, WritesANewCommentBlockKeepingTheOthersAndTheAudio) {
    scratch_folder folder;
    bytes frames{0xFF, 0xF8, 9, 9, 9};
    std::string path = folder.file("w.flac", sample_flac({"TITLE=Old"}, frames));
    file_info_impl info;
    info.meta_add_value("title", "New");
    info.meta_add_value("album artist", "Band");
    info.meta_add_value("sent_to_device", "2007-11-28 10:13:31");
    media_write_tags(path, info);

    bytes written = read_file(path);
    bytes expect_comment =
        vorbis_comment("encoder 1.0", {"TITLE=New", "ALBUMARTIST=Band", "SENT_TO_DEVICE=2007-11-28 10:13:31"});
    // On writing, the new comment block moves right after STREAMINFO and keeps the old vendor
    // string. Names are upper-cased without spaces. The picture stays, padding becomes 1024 bytes
    // and the frames are untouched.
    bytes expect = text("fLaC") + flac_block(0, flac_streaminfo(96000, 6, 24, 0x123456789ull), false) +
                   flac_block(4, expect_comment, false) + flac_block(6, text("picture data"), false) +
                   flac_block(1, bytes(1024), true) + frames;
    EXPECT_EQ(written, expect);
}

TEST(FlacFile, RefusesDecodingAndDamagedFiles) {
    try {
        flac_refuse_decoding();
        FAIL();
    } catch (const vellora_io::exception_io_unsupported_format& e) {
        EXPECT_STREQ(e.what(), "FLAC decoding is not supported by this host");
    }
    scratch_folder folder;
    file_info_impl info;
    // Without the "fLaC" marker, the file is refused as another format.
    EXPECT_THROW(media_read_info(folder.file("a.flac", text("OggS")), info),
                 vellora_io::exception_io_unsupported_format);
    // A stream whose only block is a comment lacks STREAMINFO, so it is a data error.
    EXPECT_THROW(media_read_info(folder.file("b.flac", text("fLaC") + flac_block(4, bytes(8), true)), info),
                 vellora_io::exception_io_data);
    bytes cut = sample_flac({}, {});
    // Cutting the file at 50 bytes ends it inside the metadata blocks.
    cut.resize(50);
    EXPECT_THROW(media_read_info(folder.file("c.flac", cut), info), vellora_io::exception_io_data_truncation);
}

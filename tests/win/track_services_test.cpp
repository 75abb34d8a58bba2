// The host's track services as components use them: decoding a WAV file through the
// frame's g_open_for_decoding in a real component and the host's PCM conversion, the
// refusal for FLAC, track information from the files, and the tag writer with its
// error reports.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/api/metadb.h"
#include "frame/api/tag_writer_win.h"
#include "frame/file_info_impl.h"
#include "probe/decode_probe_api.h"
#include "support/media_fixture_bytes.h"
#include "test_support.h"

using namespace media_fixtures;

namespace {

// A host with the decode probe loaded and message boxes scripted, and a folder of
// media files.
class track_host {
public:
    // Order matters: the probe DLL must be in the components folder before the host starts, the
    // script runner is attached before start(), and the probe is looked up only afterwards; it
    // stays empty unless exactly one instance exists.
    track_host() {
        copy_components(scratch.sub(L"components"), {L"vel_decode_probe.dll"});
        host_options options = test_host_options(scratch.sub(L"components"), scratch.sub(L"profile"));
        options.script_dialogs = true;
        h = std::make_unique<host>(options);
        script = std::make_unique<script_runner>(*h);
        h->start();
        probe = only_instance<decode_probe>(*h);
        CreateDirectoryW(scratch.sub(L"media").c_str(), nullptr);
    }
    // Resets in the same order that member destruction would use; the scratch folder, declared
    // first, is deleted only after the host is gone.
    ~track_host() {
        probe.reset();
        script.reset();
        h.reset();
    }
    // Writes a media file; answers its path as the host names tracks ("file://...").
    std::string media_file(const std::wstring& name, const bytes& content) {
        write_file(scratch.sub(L"media\\" + name), content);
        return "file://" + wide_to_utf8(scratch.sub(L"media\\" + name));
    }
    service_ptr_t<metadb_handle> track(const std::string& path) {
        service_ptr_t<metadb_handle> handle;
        // Each call asks the single metadb service for the handle of subsong 0 of that path.
        only_instance<metadb>(*h)->handle_create(handle, make_playable_location(path.c_str(), 0));
        return handle;
    }

    scratch_folder scratch;
    std::unique_ptr<host> h;
    std::unique_ptr<script_runner> script;
    service_ptr_t<decode_probe> probe;
};

bytes le16(std::initializer_list<int> values) {
    bytes out;
    // Each value becomes two little-endian bytes; a negative keeps its two's-complement low bytes,
    // e.g. -2 gives FE FF.
    for (int v : values) append_le(out, static_cast<uint32_t>(v), 2);
    return out;
}

}  // namespace

TEST(TrackServices, DecodesWavThroughTheComponentFrameTo16BitPcm) {
    track_host t;
    ASSERT_TRUE(t.probe);
    // 1.5 is past full scale and is expected to clip to 32767; -0.5 becomes -16384.
    float loud = 1.5f, half = -0.5f;
    uint32_t loud_bits, half_bits;
    std::memcpy(&loud_bits, &loud, 4);
    std::memcpy(&half_bits, &half, 4);
    bytes floats;
    append_le(floats, loud_bits, 4);
    append_le(floats, half_bits, 4);
    bytes long_data;
    // 5000 samples of i*3 reach at most 14997, so they fit 16 bits, and the decoder is expected to
    // deliver them in two chunks.
    for (int i = 0; i < 5000; ++i) append_le(long_data, static_cast<uint32_t>(i * 3), 2);
    // In the 24-bit case the bytes 80 01 00 are 384, which is 1.5 in 16-bit units and expected as
    // 2; 7F 00 80 is -8388480, which is -32767.5 and expected as -32768.
    struct decode_case {
        const char* name;
        bytes file;
        unsigned rate, channels;
        size_t chunks;
        bytes pcm;
    } cases[] = {
        {"16-bit stereo, exact",
         riff_wave(chunk_bytes("fmt ", wav_fmt(1, 2, 22050, 16)) + chunk_bytes("data", le16({1, -2, 32767, -32768}))),
         22050, 2, 1, le16({1, -2, 32767, -32768})},
        {"24-bit mono, rounded",
         riff_wave(chunk_bytes("fmt ", wav_fmt(1, 1, 48000, 24)) +
                   chunk_bytes("data", {0x80, 0x01, 0x00, 0x7F, 0x00, 0x80})),
         48000, 1, 1, le16({2, -32768})},
        {"float mono, clipped", riff_wave(chunk_bytes("fmt ", wav_fmt(3, 1, 44100, 32)) + chunk_bytes("data", floats)),
         44100, 1, 1, le16({32767, -16384})},
        {"5000 frames mono, two chunks",
         riff_wave(chunk_bytes("fmt ", wav_fmt(1, 1, 8000, 16)) + chunk_bytes("data", long_data)), 8000, 1, 2,
         long_data},
    };
    for (const decode_case& c : cases) {
        SCOPED_TRACE(c.name);
        mem_block_container_impl pcm;
        unsigned rate = 0, channels = 0;
        size_t chunks = 0;
        // Every case rewrites the same "t.WAV"; the uppercase extension is still decoded as WAV.
        t.probe->decode_to_pcm16(t.media_file(L"t.WAV", c.file).c_str(), pcm, rate, channels, chunks);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(chunks, c.chunks);
        auto* p = static_cast<uint8_t*>(pcm.get_ptr());
        EXPECT_EQ(bytes(p, p + pcm.get_size()), c.pcm);
    }
}

TEST(TrackServices, RefusesWhatItCannotDecodeWithClearErrors) {
    track_host t;
    ASSERT_TRUE(t.probe);
    // The file has a STREAMINFO block, and the expected message names missing FLAC support, not
    // damage.
    bytes flac = text("fLaC") + flac_block(0, flac_streaminfo(44100, 2, 16, 100), true);
    struct refusal {
        std::string path;
        const char* message;
    } cases[] = {
        {t.media_file(L"a.flac", flac), "FLAC decoding is not supported by this host"},
        {t.media_file(L"a.mp3", text("ID3")), "MP3 decoding is not supported by this host"},
        {t.media_file(L"a.ogg", text("OggS")), "Unsupported file format"},
        {t.media_file(L"bad.wav", text("RIFF") + bytes{4, 0, 0, 0} + text("WAVE")),
         "Damaged WAV file: no format chunk"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.path);
        mem_block_container_impl pcm;
        unsigned rate = 0, channels = 0;
        size_t chunks = 0;
        try {
            t.probe->decode_to_pcm16(c.path.c_str(), pcm, rate, channels, chunks);
            // Reached only when decoding returned without throwing; an exception of any other type
            // leaves the test as an error.
            ADD_FAILURE() << "decoded";
        } catch (const vellora_io::exception_io_data& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(TrackServices, ReadsTrackInformationFromTheFiles) {
    track_host t;
    bytes list = text("INFO") + chunk_bytes("IART", text("Band")) + chunk_bytes("INAM", text("Song"));
    std::string wav = t.media_file(L"song.wav", simple_wav(44100, chunk_bytes("LIST", list)));
    std::string mp3 =
        t.media_file(L"song.mp3", tag_bytes(4, frame_bytes(4, "TIT2", text_body(3, "Mp3 title"))) + mpeg_frames(4));

    file_info_impl info;
    auto handle = t.track(wav);
    ASSERT_TRUE(handle->get_info(info));
    EXPECT_STREQ(info.meta_get("artist"), "Band");
    EXPECT_STREQ(info.meta_get("title"), "Song");
    EXPECT_STREQ(info.info_get("samplerate"), "44100");
    EXPECT_DOUBLE_EQ(info.get_length(), 1.0);
    // The same file by another spelling is the same handle.
    std::string plain = wav.substr(7);
    EXPECT_EQ(t.track(plain).get_ptr(), handle.get_ptr());
    // Changed by another program: read again; removed: nothing.
    bytes changed = text("INFO") + chunk_bytes("INAM", text("Changed"));
    // Rewriting the file must make get_info read it again: the new LIST has no IART, so the artist
    // disappears.
    t.media_file(L"song.wav", simple_wav(22050, chunk_bytes("LIST", changed)));
    ASSERT_TRUE(handle->get_info(info));
    EXPECT_STREQ(info.meta_get("title"), "Changed");
    EXPECT_EQ(info.meta_get("artist"), nullptr);
    EXPECT_DOUBLE_EQ(info.get_length(), 0.5);
    DeleteFileW(t.scratch.sub(L"media\\song.wav").c_str());
    // Once the file is deleted, get_info fails.
    EXPECT_FALSE(handle->get_info(info));

    ASSERT_TRUE(t.track(mp3)->get_info(info));
    EXPECT_STREQ(info.meta_get("title"), "Mp3 title");
    EXPECT_EQ(info.meta_get("artist"), nullptr);

    // An unknown format, a missing file, an empty file and a non-file URL must each fail and also
    // clear the metadata left in the file_info passed in.
    for (const std::string& path : {t.media_file(L"x.ogg", text("OggS")), wav + ".missing",
                                    t.media_file(L"empty.wav", {}), std::string("http://example.test/a.wav")}) {
        SCOPED_TRACE(path);
        file_info_impl none;
        none.meta_add_value("stale", "value");
        EXPECT_FALSE(t.track(path)->get_info(none));
        EXPECT_EQ(none.meta_get_count(), 0u);
    }
}

TEST(TrackServices, TagWriterWritesAndTheTrackReadsTheNewTags) {
    track_host t;
    std::string wav = t.media_file(L"w.wav", simple_wav(10));
    std::string mp3 = t.media_file(L"w.mp3", mpeg_frames(2));
    auto writer = only_instance<tag_writer>(*t.h);
    ASSERT_TRUE(writer);
    auto wav_track = t.track(wav), mp3_track = t.track(mp3);
    file_info_impl before;
    ASSERT_TRUE(wav_track->get_info(before));  // read once, so a stale copy would show
    EXPECT_EQ(before.meta_get_count(), 0u);

    // A temporary file that an earlier write left behind (the power failed, say) goes
    // with the next write of that file.
    std::wstring stale = t.scratch.sub(L"media\\w.wav.vltag-new");
    write_file(stale, text("half a file"));

    file_info_impl first, second;
    first.meta_add_value("title", "Sent");
    first.meta_add_value("SENT_TO_DEVICE", "2007-11-28 10:13:31");
    second.meta_add_value("artist", "Someone");
    metadb_handle* tracks[] = {wav_track.get_ptr(), mp3_track.get_ptr()};
    const file_info* infos[] = {&first, &second};
    // tracks and infos are parallel arrays of two entries; the last argument, true here, lets
    // failures show a message box.
    EXPECT_TRUE(writer->update_info_many(tracks, infos, 2, t.h->main_window_handle(), true));

    file_info_impl after;
    ASSERT_TRUE(wav_track->get_info(after));
    // Written as "SENT_TO_DEVICE" but read back under the lowercase name.
    EXPECT_STREQ(after.meta_get("sent_to_device"), "2007-11-28 10:13:31");
    EXPECT_STREQ(after.meta_get("title"), "Sent");
    ASSERT_TRUE(mp3_track->get_info(after));
    EXPECT_STREQ(after.meta_get("artist"), "Someone");
    // Writing tags leaves the MP3's technical information readable.
    EXPECT_STREQ(after.info_get("samplerate"), "44100");
    EXPECT_FALSE(has_line_starting(t.h->console().lines(), "[message box]"));
    EXPECT_FALSE(file_exists(stale));
    EXPECT_FALSE(file_exists(t.scratch.sub(L"media\\w.mp3.vltag-new")));
}

TEST(TrackServices, TagWriterReportsFailuresAndLeavesFilesAsTheyWere) {
    track_host t;
    bytes damaged = text("RIFF") + bytes{4, 0, 0, 0} + text("WAVE");
    std::string bad = t.media_file(L"bad.wav", damaged);
    std::string good = t.media_file(L"good.wav", simple_wav(4));
    auto writer = only_instance<tag_writer>(*t.h);
    file_info_impl info;
    info.meta_add_value("title", "x");
    auto bad_track = t.track(bad), good_track = t.track(good), missing = t.track(bad + ".missing.wav");

    metadb_handle* tracks[] = {bad_track.get_ptr(), good_track.get_ptr(), missing.get_ptr()};
    const file_info* infos[] = {&info, &info, &info};
    // One damaged file, one good file and one missing file: the call reports failure overall, yet
    // the good file is still written.
    EXPECT_FALSE(writer->update_info_many(tracks, infos, 3, t.h->main_window_handle(), true));
    // The damaged file must keep its original bytes and leave no temporary file behind.
    EXPECT_EQ(read_file(t.scratch.sub(L"media\\bad.wav")), damaged);
    EXPECT_FALSE(file_exists(t.scratch.sub(L"media\\bad.wav.vltag-new")));
    file_info_impl written;
    ASSERT_TRUE(good_track->get_info(written));
    EXPECT_STREQ(written.meta_get("title"), "x");

    std::string bad_local = bad.substr(7);
    std::vector<std::string> lines = t.h->console().lines();
    EXPECT_TRUE(has_line(lines, "Could not write tags to " + bad_local + ": Damaged WAV file: no format chunk"));
    EXPECT_TRUE(has_line_starting(lines, "Could not write tags to " + bad_local + ".missing.wav: Could not open "));
    // Both failures are joined into one message box; the console shows the line break as a literal
    // "\n".
    EXPECT_TRUE(has_line_starting(lines, "[message box] Tag writer | 0x10 | Could not write tags to " + bad_local +
                                             ": Damaged WAV file: no format chunk\\nCould not write tags to "));

    // Errors not shown: console only.
    size_t boxes = 0;
    // With false and no window the failure reaches only the console, so the count of message-box
    // lines stays at the single one from before.
    EXPECT_FALSE(writer->update_info(bad_track.get_ptr(), info, nullptr, false));
    // rfind with position 0 matches only at the start of the line.
    for (const std::string& line : t.h->console().lines()) boxes += line.rfind("[message box]", 0) == 0;
    EXPECT_EQ(boxes, 1u);
}

// The host's title formatting as a component meets it: the compiler service found by
// its class, and metadb_handle::format_title on the host's own track handles, with
// and without a hook.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/api/metadb.h"
#include "frame/api/titleformat.h"
#include "support/media_fixture_bytes.h"
#include "test_support.h"

namespace {

class titleformat_host {
public:
    titleformat_host() {
        CreateDirectoryW(scratch.sub(L"components").c_str(), nullptr);
        h = std::make_unique<host>(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
        h->start();
        compiler = only_instance<titleformat_compiler>(*h);
    }
    ~titleformat_host() {
        compiler.reset();
        h.reset();
    }

    // Formats the track at `path` (no such file: it has no tags) with `pattern`.
    std::string format(const char* path, const char* pattern, titleformat_hook* hook = nullptr) {
        service_ptr_t<titleformat_object> script;
        if (!compiler || !compiler->compile(script, pattern)) return "<not compiled>";
        service_ptr_t<metadb_handle> track = h->tracks().handle_for(path, 0);
        string_sink_std out("old text");
        track->format_title(hook, out, script, nullptr);
        return out.str();
    }

    scratch_folder scratch;
    std::unique_ptr<host> h;
    service_ptr_t<titleformat_compiler> compiler;
};

// Answers %list_index% as a component's naming hook does: exact bytes only.
class index_hook final : public titleformat_hook {
public:
    bool process_field(titleformat_text_out* out, const char* name, size_t length, bool& found) override {
        if (length != 10 || std::memcmp(name, "list_index", 10) != 0) return false;
        out->write(titleformat_inputtypes::unknown, "3", 1);
        found = true;
        return true;
    }
    bool process_function(titleformat_text_out*, const char*, size_t, titleformat_hook_function_params*,
                          bool&) override {
        return false;
    }
};

struct format_case {
    const char* path;
    const char* pattern;
    const char* expected;
};

TEST(HostTitleformat, FormatsTheHostsTracks) {
    const format_case cases[] = {
        {"file://C:\\Music\\A\\Song.flac", "$ext(%_path%)", "flac"},
        {"file://C:\\Music\\A\\Song.mp3", "$ext(%_path%)", "mp3"},
        {"file://C:\\Music\\A\\Song.wav", "$ext(%_path%)", "wav"},
        {"file://C:\\Music\\A.b\\Song", "$ext(%_path%)", ""},
        {"file://C:\\Music\\A\\Song.flac", "%_path%", "C:\\Music\\A\\Song.flac"},
        {"http://radio.test/stream.ogg", "%_path% $ext(%_path%)", "http://radio.test/stream.ogg ogg"},
        {"file://C:\\Music\\A\\Song.flac", "Z:\\Music\\%artist%\\%album%\\%title%.$ext(%_path%)",
         "Z:\\Music\\\\\\.flac"},
        {"file://C:\\Music\\A\\Song.flac", "$if2(%title%,untitled) $num(5,3)", "untitled 005"},
    };
    titleformat_host t;
    ASSERT_TRUE(t.compiler);
    for (const format_case& c : cases) EXPECT_EQ(t.format(c.path, c.pattern), c.expected) << c.pattern;
}

// Send to Device's default pattern, through the host's own compiler, on a FLAC track
// tagged artist A, album B, title T: the folders and the name come from its Vorbis
// comment, the extension from its path.
TEST(HostTitleformat, DefaultDevicePatternOnATaggedFlacTrack) {
    using namespace media_fixtures;
    titleformat_host t;
    ASSERT_TRUE(t.compiler);
    const std::wstring file = t.scratch.sub(L"tagged.flac");
    write_file(file, text("fLaC") + flac_block(0, flac_streaminfo(44100, 2, 16, 0), false) +
                         flac_block(4, vorbis_comment("fixture", {"ARTIST=A", "ALBUM=B", "TITLE=T"}), true));
    EXPECT_EQ("Z:\\Music\\A\\B\\T.flac", t.format(("file://" + wide_to_utf8(file)).c_str(),
                                                  "Z:\\Music\\%artist%\\%album%\\%title%.$ext(%_path%)"));
}

TEST(HostTitleformat, TheHookIsAskedFirst) {
    titleformat_host t;
    index_hook hook;
    EXPECT_EQ(t.format("file://C:\\Music\\Song.mp3", "%list_index%. $ext(%_path%)", &hook), "3. mp3");
    EXPECT_EQ(t.format("file://C:\\Music\\Song.mp3", "[%List_Index%]x", &hook), "x");
}

TEST(HostTitleformat, InvalidPatternsAndForeignScriptsGiveNothing) {
    titleformat_host t;
    ASSERT_TRUE(t.compiler);
    for (const char* pattern : {"$nope(x)", "%title", "a)b", "[x"}) {
        service_ptr_t<titleformat_object> script;
        EXPECT_FALSE(t.compiler->compile(script, pattern)) << pattern;
        EXPECT_FALSE(script) << pattern;
    }
    // A null script formats to an empty text rather than failing.
    service_ptr_t<metadb_handle> track = t.h->tracks().handle_for("file://C:\\x.mp3", 0);
    string_sink_std out("old text");
    track->format_title(nullptr, out, service_ptr_t<titleformat_object>(), nullptr);
    EXPECT_EQ(out.str(), "");
}

}  // namespace

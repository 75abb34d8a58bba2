// The host's playlist-export command, found and run as a component runs it: by its
// GUID among the context-menu commands. The save dialog is answered by the scripted
// host; the file written is read back byte for byte.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "frame/api/contextmenu.h"
#include "frame/file_info_impl.h"
#include "frame/service_impl.h"
#include "test_support.h"

namespace {

constexpr guid kExportCommand = guid::parse("{69EAA594-13D9-4237-9BD7-11A39FDD1454}");

// A track whose information is known, as a component's own handle might be.
class described_track : public metadb_handle {
public:
    described_track(std::string path, double seconds, const char* artist, const char* title) : m_path(std::move(path)) {
        m_info.set_length(seconds);
        m_info.meta_add_value("ARTIST", artist);
        m_info.meta_add_value("title", title);
    }
    const char* get_path() override { return m_path.c_str(); }
    uint32_t get_subsong_index() override { return 0; }
    bool get_info(file_info& out) override {
        out.copy(m_info);
        return true;
    }
    void format_title(titleformat_hook*, string_sink& out, const service_ptr_t<titleformat_object>&,
                      titleformat_text_filter*) override {
        out.reset();
    }

private:
    std::string m_path;
    file_info_impl m_info;
};

class export_host {
public:
    // The save dialogs' answers: names in the scratch folder; "" cancels.
    explicit export_host(const std::vector<std::wstring>& save_answers) {
        CreateDirectoryW(scratch.sub(L"components").c_str(), nullptr);
        CreateDirectoryW(scratch.sub(L"Device").c_str(), nullptr);
        host_options options = test_host_options(scratch.sub(L"components"), scratch.sub(L"profile"));
        for (const std::wstring& answer : save_answers)
            options.save_as_answers.push_back(answer.empty() ? answer : scratch.sub(answer));
        options.script_dialogs = true;
        h = std::make_unique<host>(options);
        script = std::make_unique<script_runner>(*h);
        h->start();
    }

    // Runs the command as a component would: the first command with its GUID.
    bool run(const metadb_handle_list& tracks) {
        for (auto& item : h->registry().all_of<contextmenu_item>())
            for (unsigned i = 0; i < item->get_num_items(); ++i)
                if (item->get_item_guid(i) == kExportCommand) {
                    item->item_execute_simple(i, guid(), tracks, guid());
                    return true;
                }
        return false;
    }

    std::string folder() const { return wide_to_utf8(scratch.path()); }

    scratch_folder scratch;
    std::unique_ptr<host> h;
    std::unique_ptr<script_runner> script;
};

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(PlaylistExport, WritesTheTracksBesideThePlaylistRelatively) {
    export_host t({L"Device\\list.m3u8"});
    std::wstring playlist = t.scratch.sub(L"Device\\list.m3u8");

    std::string device = t.folder() + "\\Device";
    metadb_handle_list_impl tracks;
    tracks.add_item(t.h->tracks().handle_for("file://" + device + "\\A\\B\\T.mp3", 0).get_ptr());
    tracks.add_item(t.h->tracks().handle_for("file://C:\\Other\\x.flac", 0).get_ptr());
    service_ptr_t<metadb_handle> known =
        service_new<metadb_handle, described_track>("file://" + device + "\\y.mp3", 200.6, "Art", "Tit\xC3\xA9");
    tracks.add_item(known.get_ptr());
    ASSERT_TRUE(t.run(tracks));

    EXPECT_EQ(text_of(read_file(playlist)),
              "#EXTM3U\r\nA\\B\\T.mp3\r\nC:\\Other\\x.flac\r\n#EXTINF:201,Art - Tit\xC3\xA9\r\ny.mp3\r\n");
    std::vector<std::string> lines = t.h->console().lines();
    EXPECT_TRUE(has_line(
        lines, "[save as] Export as M3U8 | " + device + "\\A\\B | playlist.m3u8 -> " + wide_to_utf8(playlist)));
    EXPECT_TRUE(has_line(lines, "Playlist written: " + wide_to_utf8(playlist) + " (3 tracks)"));
    EXPECT_FALSE(file_exists(playlist + L".new"));
}

TEST(PlaylistExport, CancelAnEmptyListAndAFailedWriteLeaveNoFile) {
    // First question: cancelled; second: a folder that does not exist; third: a file
    // that exists already.
    export_host t({L"", L"no such folder\\list.m3u8", L"old.m3u8"});
    std::wstring missing_folder = t.scratch.sub(L"no such folder\\list.m3u8");
    std::wstring existing = t.scratch.sub(L"old.m3u8");
    write_file(existing, {'o', 'l', 'd'});
    metadb_handle_list_impl tracks;
    tracks.add_item(t.h->tracks().handle_for("file://C:\\Music\\a.mp3", 0).get_ptr());

    ASSERT_TRUE(t.run(tracks));
    EXPECT_TRUE(
        has_line_starting(t.h->console().lines(), "[save as] Export as M3U8 | C:\\Music | playlist.m3u8 -> cancel"));

    ASSERT_TRUE(t.run(tracks));
    EXPECT_FALSE(file_exists(missing_folder));
    EXPECT_TRUE(has_line_starting(
        t.h->console().lines(),
        "[message box] Export as M3U8 | 0x10 | Could not write the playlist " + wide_to_utf8(missing_folder) + ": "));

    // Nothing is asked for an empty list; the next answer is still there for a real one.
    metadb_handle_list_impl none;
    size_t before = t.h->console().lines().size();
    ASSERT_TRUE(t.run(none));
    EXPECT_EQ(t.h->console().lines().size(), before);
    ASSERT_TRUE(t.run(tracks));
    EXPECT_EQ(text_of(read_file(existing)), "#EXTM3U\r\nC:\\Music\\a.mp3\r\n");
}

TEST(PlaylistExport, IsAContextMenuCommandUnderPlaylist) {
    export_host t({});
    metadb_handle_list_impl tracks, none;
    tracks.add_item(t.h->tracks().handle_for("file://C:\\Music\\a.mp3", 0).get_ptr());
    for (auto& item : t.h->registry().all_of<contextmenu_item>()) {
        if (item->get_item_guid(0) != kExportCommand) continue;
        string_sink_std name, path, shown;
        item->get_item_name(0, name);
        item->get_item_default_path(0, path);
        EXPECT_EQ(name.str(), "Export as M3U8...");
        EXPECT_EQ(path.str(), "Playlist");
        unsigned flags = 99;
        EXPECT_TRUE(item->item_get_display_data(0, tracks, shown, flags, guid()));
        EXPECT_EQ(shown.str(), "Export as M3U8...");
        EXPECT_EQ(flags, 0u);
        EXPECT_FALSE(item->item_get_display_data(0, none, shown, flags, guid()));
        EXPECT_TRUE(item->instantiate_item(0, tracks, guid()));
        EXPECT_FALSE(item->instantiate_item(0, none, guid()));
        return;
    }
    FAIL() << "no context-menu command {69EAA594-13D9-4237-9BD7-11A39FDD1454}";
}

}  // namespace

namespace {

TEST(PlaylistExport, SaveAsAnswersComeFromTheCommandLine) {
    host_options options;
    ASSERT_NO_THROW(options = parse_host_options({L"--save-as", L"C:\\x.m3u8", L"--save-as", L""}));
    EXPECT_EQ(options.save_as_answers, (std::vector<std::wstring>{L"C:\\x.m3u8", L""}));
    EXPECT_TRUE(options.script_dialogs);
    EXPECT_THROW(parse_host_options({L"--save-as"}), message_exception);
}

}  // namespace

namespace {

// The real save dialog, without scripting: owned by the main window, answered by a
// helper thread that types a name without extension and presses Save.
TEST(PlaylistExport, AsksWithTheSaveDialog) {
    scratch_folder scratch;
    CreateDirectoryW(scratch.sub(L"components").c_str(), nullptr);
    host h(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
    h.start();
    std::wstring typed = scratch.sub(L"typed");
    std::atomic<HWND> owner{nullptr};
    std::atomic<bool> done{false};
    std::thread user([&] {
        // Presses Save a few times while the dialog stays, then Cancel, so that a
        // dialog that ignores the answer fails the test instead of hanging it.
        int presses = 0;
        for (int tries = 0; tries < 600 && !done; ++tries, Sleep(100)) {
            HWND dialog = FindWindowW(L"#32770", L"Export as M3U8");
            if (!dialog || !GetDlgItem(dialog, 1148)) continue;
            owner = GetWindow(dialog, GW_OWNER);
            if (presses++ < 5) {
                SetDlgItemTextW(dialog, 1148, typed.c_str());
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            } else {
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
            Sleep(400);
        }
    });
    metadb_handle_list_impl tracks;
    tracks.add_item(h.tracks().handle_for("file://" + wide_to_utf8(scratch.sub(L"a.mp3")), 0).get_ptr());
    bool found = false;
    for (auto& item : h.registry().all_of<contextmenu_item>())
        if (item->get_item_guid(0) == kExportCommand) {
            item->item_execute_simple(0, guid(), tracks, guid());
            found = true;
        }
    done = true;
    user.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(owner.load(), h.main_window_handle());
    EXPECT_EQ(text_of(read_file(typed + L".m3u8")), "#EXTM3U\r\na.mp3\r\n");
}

}  // namespace

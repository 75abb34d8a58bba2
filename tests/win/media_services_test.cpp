// The media library and playlists read from the profile folder, as a component sees
// them through the host's library and playlist services, and the track handles
// behind them.
#include <gtest/gtest.h>

#include "frame/api/library.h"
#include "frame/handles_win.h"
#include "probe/probe_api.h"
#include "test_support.h"

namespace {

// Copies each char as one byte with no terminator, so a case can hold UTF-8 as well as byte runs
// that are not valid UTF-8.
std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Text as UTF-16LE with a byte-order mark.
std::vector<uint8_t> utf16le_of(const std::wstring& text) {
    // FF FE is the UTF-16LE byte-order mark; each wchar_t then goes low byte first, so L'\x00C5'
    // becomes C5 00 and a lone surrogate 0xD800 is written unchanged as 00 D8.
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (wchar_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

// Only the part of `name` before its first backslash is made a folder, so a name reaches at most
// one folder down.
struct profile_file {
    std::wstring name;  // relative to the profile folder
    std::vector<uint8_t> bytes;
};

// One row of the table test: the profile's files and what the probe component and the console
// should show for them.
struct media_case {
    const char* what;
    std::vector<profile_file> files;
    std::string seen;                   // describe_media's text
    std::vector<std::string> problems;  // console lines, in order
    const char* summary;                // the console's summary line, or nullptr for none
};

// A host whose profile holds `files`, with the probe component loaded.
class media_host {
public:
    // Files are written before start(), since the host reads the profile's lists while starting
    // and reports on them before the components load.
    explicit media_host(const std::vector<profile_file>& files) {
        CreateDirectoryW(scratch.sub(L"profile").c_str(), nullptr);
        for (const profile_file& file : files) {
            // A name with no backslash, such as the file called playlists in the last case, goes
            // straight into the profile folder.
            size_t slash = file.name.find(L'\\');
            if (slash != std::wstring::npos)
                CreateDirectoryW(scratch.sub(L"profile\\" + file.name.substr(0, slash)).c_str(), nullptr);
            write_file(scratch.sub(L"profile\\" + file.name), file.bytes);
        }
        copy_components(scratch.sub(L"components"), {L"vel_probe.dll"});
        h = std::make_unique<host>(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
        h->start();
        probe = only_instance<probe_service>(*h);
    }
    // The probe's reference goes before the host that loaded its component; the scratch folder,
    // declared first, goes last.
    ~media_host() {
        probe.reset();
        h.reset();
    }

    // The component's view through the services.
    std::string seen_by_component() {
        string_sink_std text;
        // With no probe this answers an empty string.
        if (probe) probe->describe_media(text);
        return text.str();
    }
    // The console lines between the host's first line and the components' loading:
    // what reading the profile's lists reported.
    std::vector<std::string> media_lines() {
        std::vector<std::string> lines = h->console().lines(), out;
        for (size_t i = 1; i < lines.size() && lines[i].compare(0, 18, "Components loaded:") != 0; ++i)
            out.push_back(lines[i]);
        return out;
    }

    scratch_folder scratch;
    std::unique_ptr<host> h;
    service_ptr_t<probe_service> probe;
};

}  // namespace

TEST(MediaServices, ListsReadFromTheProfileFolder) {
    // Eight terminated lines; with C:\i and C:\j appended, the last unterminated, b-side.txt holds
    // 10 items, so a final line without a line break still counts.
    const std::string eight_items = "C:\\a\nC:\\b\nC:\\c\nC:\\d\nC:\\e\nC:\\f\nC:\\g\nC:\\h\n";
    // Playlists come out as A-side (3), b-side (10), C-side.TXT (5), ordered by name without
    // regard to case whatever the files' order; A-side keeps its three repeated lines, and
    // notes.md is no playlist. #locked locks a list only as its first line, after any byte-order
    // mark; later it is reported and ignored. The empty file is still a playlist, of 0 items.
    const std::vector<media_case> cases = {
        {"no files at all", {}, "library 0\n", {}, nullptr},
        {"three playlists of 3, 10 and 5 items, ordered by file name without regard to case",
         {{L"playlists\\b-side.txt", bytes_of(eight_items + "C:\\i\nC:\\j")},
          {L"playlists\\C-side.TXT", bytes_of("C:\\a\nC:\\b\nC:\\c\nC:\\d\nC:\\e\n")},
          {L"playlists\\A-side.txt", bytes_of("C:\\a\r\nC:\\a\r\nC:\\a\r\n")},
          {L"playlists\\notes.md", bytes_of("C:\\x\n")}},
         "library 0\nplaylist 3\nplaylist 10\nplaylist 5\n",
         {},
         "Library items: 0; playlists: 3"},
        {"a locked playlist (after a byte-order mark), one whose #locked comes too late, an empty one",
         {{L"playlists\\auto.txt", bytes_of("\xEF\xBB\xBF#locked\nC:\\a\nC:\\b\n")},
          {L"playlists\\late.txt", bytes_of("# mine\n#locked\nC:\\a\n")},
          {L"playlists\\nothing.txt", {}}},
         "library 0\nplaylist 2 locked\nplaylist 1\nplaylist 0\n",
         {"playlists\\late.txt line 2: #locked counts only on the first line; ignored"},
         "Library items: 0; playlists: 3"},
        {"a library with bad lines, subsongs, repeats and paths of every kind",
         {{L"library.txt", bytes_of("\xEF\xBB\xBF"
                                    "C:\\Music\\a.mp3\r\n"
                                    "\r\n"
                                    "   \t\r\n"
                                    "  D:/Music/Zo\xC3\xAB.flac  \r\n"
                                    "bad \xC3\x28 text\r\n"
                                    "over\xC0\xAFlong\r\n"
                                    "nul\x01here\r\n"
                                    "# a comment\r\n"
                                    "#SUBSONG 2\r\n"
                                    "C:\\Music\\album.cue\r\n"
                                    "#subsong x\r\n"
                                    "file://C:/Music/a.mp3\r\n"
                                    "silence://1\r\n"
                                    "#subsong 4294967295\r\n"
                                    "\\\\server\\share\\c.ogg\r\n"
                                    "#subsong 4294967296\r\n"
                                    "#subsong 7\r\n"
                                    "#subsong 1\r")}},
         "library 5\n"
         "file://C:\\Music\\a.mp3|0\n"
         "file://D:\\Music\\Zo\xC3\xAB.flac|0\n"
         "file://C:\\Music\\album.cue|2\n"
         "silence://1|0\n"
         "file://\\\\server\\share\\c.ogg|4294967295\n",
         {"library.txt line 5: not valid text; skipped", "library.txt line 6: not valid text; skipped",
          "library.txt line 7: control character in the line; skipped",
          "library.txt line 11: #subsong needs a number from 0 to 4294967295; skipped",
          "library.txt line 16: #subsong needs a number from 0 to 4294967295; skipped",
          "library.txt line 17: #subsong without a path after it; ignored",
          "library.txt line 18: #subsong without a path after it; ignored",
          "library.txt line 12: already in the library; skipped"},
         "Library items: 5; playlists: 0"},
        {"UTF-16 lists; a lone surrogate spoils its line only",
         {{L"library.txt", utf16le_of(L"C:\\\x00C5sa.mp3\r\nC:\\bad\xD800.mp3\r\nC:\\b.mp3")},
          {L"playlists\\wide.txt", utf16le_of(L"#locked\nC:\\b.mp3\n")}},
         "library 2\nfile://C:\\\xC3\x85sa.mp3|0\nfile://C:\\b.mp3|0\nplaylist 1 locked\n",
         {"library.txt line 2: not valid text; skipped"},
         "Library items: 2; playlists: 1"},
        {"a library without a playlists folder; a file named playlists is no folder",
         {{L"library.txt", bytes_of("C:\\a.mp3")}, {L"playlists", bytes_of("C:\\b.mp3")}},
         "library 1\nfile://C:\\a.mp3|0\n",
         {},
         "Library items: 1; playlists: 0"},
    };
    for (const media_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host and scratch folder per case, gone at the end of the iteration, so no case
        // sees another's files.
        media_host run(c.files);
        // ASSERT_TRUE ends the whole test, not only this case.
        ASSERT_TRUE(run.probe);
        // In the UTF-16 case Å (U+00C5) comes back as UTF-8 C3 85, and only the line holding the
        // lone surrogate is lost.
        EXPECT_EQ(c.seen, run.seen_by_component());
        std::vector<std::string> expected = c.problems;
        // A null summary means no summary line, as with no files at all.
        if (c.summary) expected.push_back(c.summary);
        EXPECT_EQ(expected, run.media_lines());
    }
}

TEST(MediaServices, AFileThatCannotBeReadIsNamedAndLeftOut) {
    scratch_folder scratch;
    std::wstring folder = scratch.sub(L"profile\\playlists");
    CreateDirectoryW(scratch.sub(L"profile").c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    write_file(folder + L"\\busy.txt", bytes_of("C:\\a.mp3\n"));
    write_file(folder + L"\\fine.txt", bytes_of("C:\\a.mp3\nC:\\b.mp3\n"));
    // Held open without sharing, as another program might.
    file_handle_t held(
        CreateFileW((folder + L"\\busy.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    // The host is made after the lock and destroyed before it, so its reads during start() meet
    // the locked file.
    host h(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
    h.start();
    // Only the prefix is checked; the reason for the failure follows it.
    EXPECT_TRUE(has_line_starting(h.console().lines(), "Could not read playlists\\busy.txt: "));
    // busy.txt is left out, not kept as an empty playlist; fine.txt is named without .txt.
    ASSERT_EQ(1u, h.media().playlists().size());
    EXPECT_EQ("fine", h.media().playlists()[0].name);
    EXPECT_EQ(2u, h.media().playlists()[0].items.size());
}

TEST(MediaServices, TheLibraryAppendsTheHostsOwnHandlesToTheCallersList) {
    media_host run({{L"library.txt", bytes_of("C:\\Music\\a.mp3\nC:\\Music\\b.mp3\n")},
                    {L"playlists\\mix.txt", bytes_of("file://C:/Music/b.mp3\n#subsong 1\nC:\\Music\\b.mp3\n")}});
    auto library = only_instance<library_manager>(*run.h);
    ASSERT_TRUE(library);
    // A handle the caller holds already, put first to show that get_all_items appends rather than
    // clearing.
    service_ptr_t<metadb_handle> earlier = run.h->tracks().handle_for("earlier", 0);
    metadb_handle_list_impl list;
    list.add_item(earlier.get_ptr());
    library->get_all_items(list);
    // 3 = the earlier handle + the library's 2 items.
    ASSERT_EQ(3u, list.get_count());
    EXPECT_EQ(earlier.get_ptr(), list.get_item(0));
    EXPECT_STREQ("file://C:\\Music\\a.mp3", list.get_item(1)->get_path());
    // One location, however it is written, is one handle everywhere.
    const host_playlist& mix = run.h->media().playlists().at(0);
    ASSERT_EQ(2u, mix.items.size());
    EXPECT_EQ(list.get_item(2), mix.items[0].get_ptr());
    EXPECT_EQ(mix.items[0].get_ptr(), run.h->tracks().handle_for("file://C:\\Music\\b.mp3", 0).get_ptr());
    // Another subsong of the same file is another track.
    EXPECT_NE(mix.items[0].get_ptr(), mix.items[1].get_ptr());
    EXPECT_EQ(1u, mix.items[1]->get_subsong_index());
}

TEST(TrackDatabase, OneHandlePerLocationWhileItLives) {
    service_ptr_t<metadb_handle> survivor;
    {
        track_database tracks;
        service_ptr_t<metadb_handle> a = tracks.handle_for("file://C:\\a.mp3", 0);
        // The same path and subsong give back the handle already made.
        EXPECT_EQ(a.get_ptr(), tracks.handle_for("file://C:\\a.mp3", 0).get_ptr());
        service_ptr_t<metadb_handle> b = tracks.handle_for("file://C:\\a.mp3", 3);
        EXPECT_NE(a.get_ptr(), b.get_ptr());
        // live_count counts the handles still referenced: a and b.
        EXPECT_EQ(2u, tracks.live_count());
        // Handles go with their last reference, and the location is free again.
        a.reset();
        EXPECT_EQ(1u, tracks.live_count());
        // The freed location gets a new handle, with the path and subsong asked for.
        service_ptr_t<metadb_handle> again = tracks.handle_for("file://C:\\a.mp3", 0);
        EXPECT_STREQ("file://C:\\a.mp3", again->get_path());
        EXPECT_EQ(0u, again->get_subsong_index());
        EXPECT_EQ(3u, b->get_subsong_index());
        // Queried as a track handle, it answers itself.
        EXPECT_EQ(b.get_ptr(), b.query<metadb_handle>().get_ptr());
        // `survivor` keeps b past the end of this block, where `tracks` is destroyed.
        survivor = b;
    }
    // A handle may outlive the database that made it.
    EXPECT_EQ(3u, survivor->get_subsong_index());
    survivor.reset();
}

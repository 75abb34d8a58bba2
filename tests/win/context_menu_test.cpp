// The selection's context menu in the reference host, built from the commands of
// vel_context_probe (see tests/probe/context_probe.cpp), and the playlists the host
// adds tracks to: what the menu holds, what its commands run on, how their failures
// show, and that adding keeps what a playlist file held.
#include <gtest/gtest.h>

#include <iterator>

#include <windows.h>
#include <commctrl.h>

#include "core/main_window.h"
#include "core/track_commands.h"
#include "frame/api/library.h"
#include "support/screenshot_win.h"
#include "test_support.h"

namespace {

// The text's bytes as they are, with no terminating zero added.
std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A host with the context probe and the playlist "mix" of three tracks.
class probe_host {
public:
    // mix.txt is written before the host starts, so the host loads it as playlist 0 with three
    // tracks. script_dialogs and show go into the host options before the host is made.
    explicit probe_host(bool script_dialogs = false, bool show = false) {
        CreateDirectoryW(scratch.sub(L"profile").c_str(), nullptr);
        CreateDirectoryW(scratch.sub(L"profile\\playlists").c_str(), nullptr);
        write_file(scratch.sub(L"profile\\playlists\\mix.txt"), bytes_of("C:\\a.mp3\r\nC:\\b.mp3\r\nC:\\c.mp3\r\n"));
        copy_components(scratch.sub(L"components"), {L"vel_context_probe.dll"});
        host_options options = test_host_options(scratch.sub(L"components"), scratch.sub(L"profile"));
        options.script_dialogs = script_dialogs;
        options.show_window = show;
        h = std::make_unique<host>(options);
        script = std::make_unique<script_runner>(*h);
        h->start();
    }
    // Commands report through this callback straight into the host console, so tests read their
    // results from console().lines().
    std::function<void(const std::string&)> report() {
        return [this](const std::string& line) { h->console().print(line); };
    }

    scratch_folder scratch;
    std::unique_ptr<host> h;
    std::unique_ptr<script_runner> script;
};

// A Windows menu as text: one line per entry, two spaces of indent per level, ">"
// after a submenu, "[checked]" and "[disabled]" after such entries, "---" a separator.
void outline(HMENU menu, int depth, std::string& out) {
    // Items are read by position. The recursion prints each submenu's entries right after the
    // submenu's own line, one level deeper.
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        wchar_t text[256] = L"";
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 255;
        // ASSERT_TRUE in a void function returns from this call only, so an item that cannot be
        // read ends just this level of the outline.
        ASSERT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info));
        out += std::string(static_cast<size_t>(depth) * 2, ' ');
        // A separator gets its indent and "---" and no state flags, then the loop moves on.
        if (info.fType & MFT_SEPARATOR) {
            out += "---\n";
            continue;
        }
        out += wide_to_utf8(text);
        if (info.hSubMenu) out += " >";
        if (info.fState & MFS_CHECKED) out += " [checked]";
        if (info.fState & MFS_DISABLED) out += " [disabled]";
        out += "\n";
        if (info.hSubMenu) outline(info.hSubMenu, depth + 1, out);
    }
}

// The host's own playlist export comes first: the host registers its commands before
// the components load.
const char kProbeMenu[] =
    "Playlist >\n"
    "  Export as M3U8...\n"
    "Plain\n"
    "Probe >\n"
    "  Nested >\n"
    "    Deep\n"
    "  Dynamic >\n"
    "    First\n"
    "    ---\n"
    "    Disabled [disabled]\n"
    "    Checked [checked]\n"
    "    More >\n"
    "      Inner\n"
    "  Fails\n"
    "  Ask\n"
    "  Dialog...\n";

// A profile with the playlists "one" (a.mp3) and "two" (a.mp3, b.mp3, c.mp3).
void write_two_playlists(scratch_folder& scratch) {
    CreateDirectoryW(scratch.sub(L"profile").c_str(), nullptr);
    CreateDirectoryW(scratch.sub(L"profile\\playlists").c_str(), nullptr);
    write_file(scratch.sub(L"profile\\playlists\\one.txt"), bytes_of("C:\\a.mp3\n"));
    write_file(scratch.sub(L"profile\\playlists\\two.txt"), bytes_of("C:\\a.mp3\nC:\\b.mp3\nC:\\c.mp3\n"));
}

}  // namespace

// select_range(0, 1, 2) selects tracks 1 to 2 of playlist 0, which are b.mp3 and c.mp3, as the
// paths in the next test show.
TEST(ContextMenu, BuiltFromEveryCommandThatShowsForTheSelection) {
    probe_host run;
    run.h->media().select_range(0, 1, 2);
    context_menu menu = run.h->selection_menu();
    menu_t popup = menu.create_popup(1);
    std::string text;
    outline(popup.get(), 0, text);
    EXPECT_EQ(kProbeMenu, text);
    // A command whose node cannot be had is left out, without an empty "Broken" submenu.
    EXPECT_TRUE(has_line(run.h->console().lines(),
                         "Context menu: the command Unshowable failed to show: the probe's command cannot be shown"));
    // Every command entry runs one command; the hidden ones have none.
    EXPECT_EQ(10u, menu.command_count());
    // find followed by path_of gives back the same path.
    EXPECT_EQ("Probe/Dynamic/More/Inner", menu.path_of(menu.find("Probe/Dynamic/More/Inner")));
    EXPECT_EQ(context_menu::no_command, menu.find("Probe/Dynamic/Hidden"));
    EXPECT_EQ(context_menu::no_command, menu.find("Never shown"));

    // The probe offers nothing for an empty selection.
    run.h->media().set_selected(0, 1, false);
    run.h->media().set_selected(0, 2, false);
    EXPECT_TRUE(run.h->selection_menu().entries().empty());
}

TEST(ContextMenu, CommandsRunOnExactlyTheSelectedTracksByTheirMenuPath) {
    struct run_case {
        const char* path;
        bool succeeds;
        const char* line;  // the console line it ends with
    };
    // A command that succeeds ends its console line with the selected tracks' paths in playlist
    // order.
    const std::string on = " on file://C:\\b.mp3 | file://C:\\c.mp3";
    // The failing cases are a hidden entry, a disabled one, a name never shown, the submenu
    // "Probe" (which is not a command), a path in the wrong case and a command that fails on
    // purpose.
    const std::vector<run_case> cases = {
        {"Plain", true, "context probe: Plain"},
        {"Probe/Nested/Deep", true, "context probe: Deep"},
        {"Probe/Dynamic/First", true, "context probe: Dynamic/First"},
        {"Probe/Dynamic/Checked", true, "context probe: Dynamic/Checked"},
        {"Probe/Dynamic/More/Inner", true, "context probe: Dynamic/More/Inner"},
        {"Probe/Dynamic/Hidden", false, "No context menu command Probe/Dynamic/Hidden for the selection"},
        {"Probe/Dynamic/Disabled", false,
         "The context menu command Probe/Dynamic/Disabled is disabled for the selection"},
        {"Never shown", false, "No context menu command Never shown for the selection"},
        {"Probe", false, "No context menu command Probe for the selection"},
        {"probe/nested/deep", false, "No context menu command probe/nested/deep for the selection"},
        {"Probe/Fails", false, "Context menu command Probe/Fails failed: the probe's command failed on purpose"},
    };
    probe_host run;
    run.h->media().select_range(0, 1, 2);
    context_menu menu = run.h->selection_menu();
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case checks both the return value and that the console's last line is the case's
        // line.
        EXPECT_EQ(c.succeeds, run_context_command_by_path(menu, c.path, nullptr, run.report()));
        std::string expected = std::string(c.line) + (c.succeeds ? on : "");
        EXPECT_EQ(expected, run.h->console().lines().back());
    }
}

TEST(ContextMenu, AFailureFromTheMenuIsAConsoleLineAndAMessageBox) {
    // With script_dialogs on, the message box appears as a console line answered "ok" instead of
    // waiting for a user.
    probe_host run(true);
    run.h->media().select_range(0, 0, 0);
    context_menu menu = run.h->selection_menu();
    EXPECT_FALSE(run_context_command(menu, menu.find("Probe/Fails"), run.h->main_window_handle(), true, run.report()));
    const std::string line = "Context menu command Probe/Fails failed: the probe's command failed on purpose";
    std::vector<std::string> lines = run.h->console().lines();
    ASSERT_GE(lines.size(), 2u);
    // The failure line comes first and is followed by the box that shows the same text.
    EXPECT_EQ(line, lines[lines.size() - 2]);
    EXPECT_EQ("[message box] Context menu | 0x10 | " + line + " -> ok", lines.back());
}

TEST(ContextMenu, OpenOnASelectionInTheMainWindow) {
    probe_host run(false, true);
    HWND window = run.h->main_window_handle();
    SetWindowPos(window, HWND_TOP, 0, 0, 760, 480, SWP_SHOWWINDOW);
    run.h->media().select_range(0, 1, 2);
    run.h->refresh_playlist_view();
    // While the menu runs its loop: open the "Probe" submenu and "Dynamic" in it from
    // the keyboard, take the picture, close the menu.
    static bool seen;
    seen = false;
    static int step;
    step = 0;
    static int open_menus;  // when the picture was taken
    open_menus = 0;
    static std::wstring picture;
    picture = kept_picture_path(L"context_menu.bmp");
    // A thread timer with no window, firing every 300 ms. Its ticks are handled while
    // show_selection_menu is running the menu's loop.
    UINT_PTR timer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
        // "#32768" is the window class of popup menus; a tick before the menu opens does nothing.
        HWND menu = FindWindowW(L"#32768", nullptr);
        if (!menu) return;
        seen = true;
        // One key per tick. Three Downs reach Probe (Playlist, Plain, Probe), Right opens it, Down
        // moves from Nested to Dynamic, and Right opens Dynamic.
        const WPARAM keys[] = {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RIGHT};
        if (step < static_cast<int>(std::size(keys))) {
            PostMessageW(menu, WM_KEYDOWN, keys[step++], 0);
            return;
        }
        // Visible menu windows are counted; the expected 3 are the menu, Probe and Dynamic.
        for (HWND open = nullptr; (open = FindWindowExW(nullptr, open, L"#32768", nullptr));)
            if (IsWindowVisible(open)) ++open_menus;
        RECT area{0, 0, 760, 480};
        // Captures the top-left 760 by 480 of the screen, where the window was placed.
        save_screen_bmp(picture, area, 24);
        EndMenu();
    });
    // An earlier picture is deleted so that file_exists at the end proves this run wrote it.
    DeleteFileW(picture.c_str());
    // The list has the focus, as after the user's click, so the selection shows as such.
    ASSERT_TRUE(FindWindowExW(window, nullptr, L"SysListView32", nullptr));
    // Returns only after the menu closes, which the timer's EndMenu brings about.
    run.h->show_selection_menu(point_below_playlist_item(window, 2));
    KillTimer(nullptr, timer);
    EXPECT_TRUE(seen);
    EXPECT_EQ(3, open_menus);  // the menu, "Probe" and "Dynamic"
    EXPECT_TRUE(file_exists(picture));
}

TEST(Playlists, AddingWritesAFileThatKeepsWhatTheOldOneHeld) {
    struct add_case {
        const char* what;
        std::vector<uint8_t> before;  // playlists\mix.txt; empty: no playlists at all
        bool succeeds;
        std::vector<uint8_t> kept;  // what the file starts with afterwards; the new line follows
        bool utf16;                 // in which encoding
    };
    const std::vector<add_case> cases = {
        {"no playlist: Default is made", {}, true, {}, false},
        {"UTF-8 with a comment, a bad line and no line break at the end",
         bytes_of("# mine\nC:\\a.mp3\nbad \xC3\x28\nC:\\b.mp3"), true,
         bytes_of("# mine\nC:\\a.mp3\nbad \xC3\x28\nC:\\b.mp3\r\n"), false},
        {"UTF-16LE stays UTF-16LE",
         {0xFF, 0xFE, 'C', 0, ':', 0, '\\', 0, 0xC5, 0, '\n', 0},
         true,
         {0xFF, 0xFE, 'C', 0, ':', 0, '\\', 0, 0xC5, 0, '\n', 0},
         true},
        {"a locked playlist is left alone", bytes_of("#locked\nC:\\a.mp3\n"), false, bytes_of("#locked\nC:\\a.mp3\n"),
         false},
    };
    for (const add_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_folder scratch;
        CreateDirectoryW(scratch.sub(L"profile").c_str(), nullptr);
        const std::wstring track = scratch.sub(L"new.mp3");
        write_file(track, {});
        std::wstring file = scratch.sub(L"profile\\playlists\\Default.txt");
        // An empty before means no playlists folder at all, so the host must make Default.txt.
        // Otherwise mix.txt is the only playlist.
        if (!c.before.empty()) {
            CreateDirectoryW(scratch.sub(L"profile\\playlists").c_str(), nullptr);
            file = scratch.sub(L"profile\\playlists\\mix.txt");
            write_file(file, c.before);
        }
        host h(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
        h.start();
        auto playlists = only_instance<playlist_manager>(h);
        ASSERT_TRUE(playlists);
        // The item count is read before adding so the check below compares with it.
        const size_t items_before = c.before.empty() ? 0 : playlists->playlist_get_item_count(0);
        EXPECT_EQ(c.succeeds, h.add_tracks({wide_to_utf8(track)}, false));

        std::vector<uint8_t> expected = c.kept;
        if (c.succeeds) {
            // The added line is the track path plus CRLF, encoded like the file: two bytes per
            // unit, low byte first, for UTF-16LE, and UTF-8 otherwise. In the UTF-8 case with no
            // final line break, the kept bytes already end in the CRLF the host inserts.
            for (wchar_t unit : track + L"\r\n") {
                if (c.utf16) {
                    expected.push_back(static_cast<uint8_t>(unit & 0xFF));
                    expected.push_back(static_cast<uint8_t>(unit >> 8));
                } else {
                    std::string utf8 = wide_to_utf8(std::wstring(1, unit));
                    expected.insert(expected.end(), utf8.begin(), utf8.end());
                }
            }
        }
        EXPECT_EQ(expected, read_file(file));
        // No temporary .new file may be left behind, whether adding succeeded or not.
        EXPECT_FALSE(file_exists(file + L".new"));
        // Either way there is exactly one playlist and it is the active one.
        ASSERT_EQ(1u, playlists->get_playlist_count());
        EXPECT_EQ(0u, playlists->get_active_playlist());
        EXPECT_EQ(items_before + (c.succeeds ? 1 : 0), playlists->playlist_get_item_count(0));
        if (!c.succeeds) {
            // A refusal leaves the file's bytes and the item count unchanged and ends the console
            // with this line.
            EXPECT_EQ("Could not add tracks: the playlist mix is locked", h.console().lines().back());
        }
    }
}

TEST(Playlists, TheActivePlaylistAndItsFocusAreWhatComponentsSee) {
    scratch_folder scratch;
    write_two_playlists(scratch);
    host h(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
    h.start();
    auto playlists = only_instance<playlist_manager>(h);
    ASSERT_TRUE(playlists);
    EXPECT_EQ(0u, playlists->get_active_playlist());
    // No focus before any selection, and an index with no playlist, 7, answers no_index as well.
    EXPECT_EQ(playlist_manager::no_index, playlists->playlist_get_focus_item(0));
    h.media().set_active_playlist(1);
    h.media().select_range(1, 1, 2);
    EXPECT_EQ(1u, playlists->get_active_playlist());
    // After select_range(1, 1, 2) the focus is on item 1, the start of the range.
    EXPECT_EQ(1u, playlists->playlist_get_focus_item(1));
    EXPECT_EQ(playlist_manager::no_index, playlists->playlist_get_focus_item(7));
    metadb_handle_list_impl selection;
    h.media().get_selection(1, selection);
    ASSERT_EQ(2u, selection.get_count());
    EXPECT_STREQ("file://C:\\b.mp3", selection.get_item(0)->get_path());
    EXPECT_STREQ("file://C:\\c.mp3", selection.get_item(1)->get_path());
    // Adding goes to the active playlist, after its tracks.
    write_file(scratch.sub(L"d.mp3"), {});
    // The new track goes to the active playlist 1, which grows from 3 to 4, while playlist 0 keeps
    // its single track.
    EXPECT_TRUE(h.add_tracks({wide_to_utf8(scratch.sub(L"d.mp3"))}, false));
    EXPECT_EQ(4u, playlists->playlist_get_item_count(1));
    EXPECT_EQ(1u, playlists->playlist_get_item_count(0));
}

TEST(PlaylistView, SwitchesPlaylistsAndHandsTheSelectionAndFocusOn) {
    scratch_folder scratch;
    write_two_playlists(scratch);
    host h(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
    h.start();
    auto playlists = only_instance<playlist_manager>(h);
    ASSERT_TRUE(playlists);
    HWND window = h.main_window_handle();
    HWND combo = FindWindowExW(window, nullptr, WC_COMBOBOXW, nullptr);
    HWND list = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
    ASSERT_TRUE(combo && list);
    // Both playlists are in the combo box, and the list shows the active playlist 0 with its one
    // track.
    EXPECT_EQ(2, SendMessageW(combo, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(1, ListView_GetItemCount(list));

    // The user picks the second playlist, as the drop-down list tells its parent.
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL does not send CBN_SELCHANGE, so the notification the control would send on a
    // user's pick is sent to the parent by hand.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(1u, playlists->get_active_playlist());
    ASSERT_EQ(3, ListView_GetItemCount(list));
    wchar_t text[64] = L"";
    // Column 3 holds the path and column 0 the 1-based position, so row index 2 shows "3".
    ListView_GetItemText(list, 2, 3, text, 64);
    EXPECT_STREQ(L"C:\\c.mp3", text);
    ListView_GetItemText(list, 2, 0, text, 64);
    EXPECT_STREQ(L"3", text);

    // Selecting and focusing in the list is what the playlist service answers.
    ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    // Row 2 is both selected and focused, which gives focus item 2 and a selection of a.mp3 and
    // c.mp3.
    ListView_SetItemState(list, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(2u, playlists->playlist_get_focus_item(1));
    metadb_handle_list_impl selection;
    h.media().get_selection(1, selection);
    ASSERT_EQ(2u, selection.get_count());
    EXPECT_STREQ("file://C:\\a.mp3", selection.get_item(0)->get_path());
    EXPECT_STREQ("file://C:\\c.mp3", selection.get_item(1)->get_path());
    // Index -1 applies to every item, so clearing LVIS_SELECTED empties the service's selection.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    selection = metadb_handle_list_impl();
    h.media().get_selection(1, selection);
    EXPECT_EQ(0u, selection.get_count());

    // A scripted selection shows in the list.
    h.media().select_range(1, 1, 1);
    // refresh_playlist_view carries the scripted selection into the control, and the focus moves
    // to that row as well.
    h.refresh_playlist_view();
    EXPECT_EQ(1u, ListView_GetSelectedCount(list));
    EXPECT_EQ(1, ListView_GetNextItem(list, -1, LVNI_SELECTED));
    EXPECT_EQ(1, ListView_GetNextItem(list, -1, LVNI_FOCUSED));
}

TEST(ContextMenu, TheMenuKeyOpensItAtTheFocusedTrack) {
    probe_host run(false, true);
    HWND window = run.h->main_window_handle();
    SetWindowPos(window, HWND_TOP, 0, 0, 760, 480, SWP_SHOWWINDOW);
    run.h->media().select_range(0, 2, 2);
    run.h->refresh_playlist_view();
    HWND list = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
    ASSERT_TRUE(list);
    SetFocus(list);
    // A static for the same reason as above: the captureless timer callback can reach it only this
    // way.
    static RECT menu_area;
    menu_area = RECT{};
    UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
        if (HWND menu = FindWindowW(L"#32768", nullptr)) {
            GetWindowRect(menu, &menu_area);
            EndMenu();
        }
    });
    // The key as the list gets it; the menu loop runs inside this call.
    SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), -1);
    KillTimer(nullptr, timer);
    RECT item{};
    // LVM_GETITEMRECT reads the wanted part from left on input; LVIR_LABEL asks for the label's
    // rectangle.
    item.left = LVIR_LABEL;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item)));
    POINT below{item.left, item.bottom};
    ClientToScreen(list, &below);
    // A nonzero width proves the timer saw a menu. Its top-left must lie within 2 pixels of the
    // bottom-left of the focused row's label.
    EXPECT_NE(0, menu_area.right - menu_area.left);
    EXPECT_NEAR(below.x, menu_area.left, 2);
    EXPECT_NEAR(below.y, menu_area.top, 2);
}

TEST(PlaylistView, FileAddFilesAddsWhatTheStandardDialogChose) {
    scratch_folder scratch;
    CreateDirectoryW(scratch.sub(L"profile").c_str(), nullptr);
    write_file(scratch.sub(L"one.mp3"), {});
    host h(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
    h.start();
    // The dialog's file name box gets the path, then its Open button is pressed.
    static std::wstring chosen;
    chosen = scratch.sub(L"one.mp3");
    static bool answered;
    answered = false;
    static std::wstring picture;
    picture = kept_picture_path(L"context_menu.bmp");
    UINT_PTR timer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
        // "#32770" is the dialog class, and the title "Add files" picks the host's dialog.
        HWND dialog = FindWindowW(L"#32770", L"Add files");
        // answered stops later ticks from typing the path again before the dialog has closed.
        if (!dialog || answered) return;
        answered = true;
        // The path goes into both file name controls, edt1 and cmb13; a call on an id the dialog
        // lacks just fails.
        const int name_boxes[] = {1152 /* edt1 */, 1148 /* cmb13 */};
        for (int id : name_boxes) SetDlgItemTextW(dialog, id, chosen.c_str());
        // The click is posted rather than sent so that the timer returns and the dialog handles it
        // in its own loop.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    });
    // This call blocks in the dialog's loop until Open is handled.
    SendMessageW(h.main_window_handle(), WM_COMMAND, main_window::command_add_files, 0);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(answered);
    // With no playlists in the profile, the chosen file goes to a new playlist named Default.
    ASSERT_EQ(1u, h.media().playlists().size());
    EXPECT_EQ("Default", h.media().playlists()[0].name);
    ASSERT_EQ(1u, h.media().playlists()[0].items.size());
    EXPECT_EQ("file://" + wide_to_utf8(chosen), h.media().playlists()[0].items[0]->get_path());
    HWND list = FindWindowExW(h.main_window_handle(), nullptr, WC_LISTVIEWW, nullptr);
    EXPECT_EQ(1, ListView_GetItemCount(list));
}

// Send to Device as the user first meets it in the host's main window: the context
// menu on a playlist selection with its "Send to Device" submenu open, "Default" picked
// there, the conversion question it asks for WAV tracks, and what "No" then copies.
// Saves pictures of the menu and of the question for the documentation.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "tests/support/media_fixture_bytes.h"
#include "update_dialog_harness.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::wstring menu_text(HMENU menu, int index) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(index), text, 128, MF_BYPOSITION);
    return text;
}

// What the timer below saw and did, step by step, while the menu and then the
// question box ran their message loops.
struct menu_walk {
    int step = 0;
    int keys_left = -1;                 // downs to "Send to Device", then right, then return
    std::vector<std::wstring> submenu;  // the entries of the open submenu
    std::string caption, question;
    bool answered = false;
};
menu_walk g_walk;

HWND visible_menu(int nth) {
    HWND found = nullptr;
    for (HWND open = nullptr; (open = FindWindowExW(nullptr, open, L"#32768", nullptr));)
        if (IsWindowVisible(open) && nth-- == 0) found = open;
    return found;
}

bool keep_pictures() { return std::getenv("VL_TEST_WORK") != nullptr; }

void CALLBACK walk_menu(HWND, UINT, UINT_PTR, DWORD) {
    menu_walk& w = g_walk;
    if (HWND box = FindWindowW(L"#32770", L"vel_porter")) {
        if (w.answered) return;
        w.caption = window_text(box);
        for (HWND child = nullptr; (child = FindWindowExW(box, child, L"Static", nullptr));)
            if (GetWindowTextLengthW(child) > 0) w.question = window_text(child);
        if (keep_pictures()) save_window_png(box, "porter-conversion-question");
        w.answered = true;
        PostMessageW(box, WM_COMMAND, IDNO, 0);
        return;
    }
    HWND menu = visible_menu(0);
    if (!menu) return;
    if (w.keys_left < 0) {
        // The top menu: as many downs as it takes to reach "Send to Device".
        HMENU top = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
        w.keys_left = 0;
        for (int i = 0, n = GetMenuItemCount(top); i < n; ++i) {
            if (menu_text(top, i) == L"Send to Device") break;
            if (!(GetMenuState(top, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)) ++w.keys_left;
        }
        ++w.keys_left;  // the first down highlights the first entry
    }
    if (w.keys_left > 0) {
        --w.keys_left;
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    } else if (w.step == 0) {
        ++w.step;
        PostMessageW(menu, WM_KEYDOWN, VK_RIGHT, 0);
    } else if (w.step == 1) {
        ++w.step;
        // The submenu just opened is the first menu window in z-order.
        if (HWND sub = visible_menu(1) ? visible_menu(0) : nullptr) {
            HMENU items = reinterpret_cast<HMENU>(SendMessageW(sub, MN_GETHMENU, 0, 0));
            for (int i = 0, n = GetMenuItemCount(items); i < n; ++i) w.submenu.push_back(menu_text(items, i));
            RECT area{0, 0, 760, 480};
            if (keep_pictures()) save_area_png(area, "porter-context-menu");
            // The submenu opened from the keyboard has its first entry, "Default", highlighted.
            PostMessageW(sub, WM_KEYDOWN, VK_RETURN, 0);
        } else {
            EndMenu();
        }
    }
}

TEST(PorterMenu, DefaultFromTheSelectionsMenuAsksAboutConversionAndNoCopiesAsTheyAre) {
    scratch_folder scratch;
    CreateDirectoryW(scratch.sub(L"profile").c_str(), nullptr);
    CreateDirectoryW(scratch.sub(L"profile\\playlists").c_str(), nullptr);
    CreateDirectoryW(scratch.sub(L"profile\\configuration").c_str(), nullptr);
    CreateDirectoryW(scratch.sub(L"music").c_str(), nullptr);
    std::string list;
    using namespace media_fixtures;
    for (const char* title : {"Evening", "Morning", "Noon"}) {
        const std::wstring path = scratch.sub(L"music\\") + utf8_to_wide(title) + L".wav";
        const bytes tag = tag_bytes(
            4, frame_bytes(4, "TPE1", text_body(3, "Day Ensemble")) + frame_bytes(4, "TIT2", text_body(3, title)));
        write_file(path, simple_wav(4410, chunk_bytes("id3 ", tag)));
        list += wide_to_utf8(path) + "\r\n";
    }
    write_file(scratch.sub(L"profile\\playlists\\music.txt"), bytes_of(list));
    // Only the destination is set: every other setting as a new user has it.
    const std::string pattern = wide_to_utf8(scratch.sub(L"device")) + "\\%title%";
    constexpr guid kDevicePaths = guid::parse("{FC6ED904-B302-497D-92AF-30589284C8AA}");
    std::vector<uint8_t> stream(16);
    std::memcpy(stream.data(), &kDevicePaths, 16);  // the GUID memory layout of the stream
    for (int i = 0; i < 4; ++i) stream.push_back(static_cast<uint8_t>(pattern.size() >> (8 * i)));
    stream.insert(stream.end(), pattern.begin(), pattern.end());
    write_file(scratch.sub(L"profile\\configuration\\vel_porter.dll.cfg"), stream);

    copy_components(scratch.sub(L"components"), {L"vel_porter.dll"});
    host_options options = test_host_options(scratch.sub(L"components"), scratch.sub(L"profile"));
    options.show_window = true;
    host h(options);
    h.start();
    HWND window = h.main_window_handle();
    SetWindowPos(window, HWND_TOP, 0, 0, 760, 480, SWP_SHOWWINDOW);
    h.media().select_range(0, 0, 1);
    h.refresh_playlist_view();
    ASSERT_TRUE(FindWindowExW(window, nullptr, L"SysListView32", nullptr));
    const POINT at = point_below_playlist_item(window, 1);

    g_walk = menu_walk{};
    UINT_PTR timer = SetTimer(nullptr, 0, 300, walk_menu);
    h.show_selection_menu(at);
    KillTimer(nullptr, timer);

    EXPECT_EQ((std::vector<std::wstring>{L"Default", L"Select..."}), g_walk.submenu);
    EXPECT_TRUE(g_walk.answered);
    EXPECT_EQ("vel_porter", g_walk.caption);
    // The two selected tracks by their locations, not the third.
    const std::string music = "file://" + wide_to_utf8(scratch.sub(L"music\\"));
    EXPECT_EQ("The following files appear to not be mp3 filess.  Would you like to convert them to mp3?\n\n" + music +
                  "Evening.wav\n" + music + "Morning.wav\n",
              g_walk.question);
    // "No": the WAV files themselves are copied.
    EXPECT_EQ(read_file(scratch.sub(L"music\\Evening.wav")), read_file(scratch.sub(L"device\\Evening.wav")));
    EXPECT_TRUE(file_exists(scratch.sub(L"device\\Morning.wav")));
    EXPECT_FALSE(file_exists(scratch.sub(L"device\\Noon.wav")));
    h.shutdown();
}

}  // namespace

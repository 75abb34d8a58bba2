// The host's main window as a keyboard user meets it: View > Console, the place a
// message box sends the user to for details, shows the console pane and gives it the
// focus.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/host_options.h"
#include "test_support.h"

namespace {

// The console pane: the main window's read-only multi-line edit box.
HWND console_pane(HWND main_window) {
    for (HWND child = GetWindow(main_window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = L"";
        GetClassNameW(child, name, 16);
        if (lstrcmpiW(name, L"Edit") == 0 && (GetWindowLongPtrW(child, GWL_STYLE) & ES_READONLY)) return child;
    }
    return nullptr;
}

}  // namespace

TEST(MainWindow, ViewConsoleFromTheKeyboardFocusesTheConsolePane) {
    scratch_folder scratch;
    CreateDirectoryW(scratch.sub(L"components").c_str(), nullptr);
    host h(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
    h.start();
    HWND window = h.main_window_handle();
    HWND console = console_pane(window);
    ASSERT_TRUE(console);
    ShowWindow(window, SW_SHOWNORMAL);

    // Alt+V opens View, C picks Console: typed at once, since the menu runs its own loop.
    std::vector<INPUT> keys;
    for (auto [key, up] : {std::pair<WORD, bool>{VK_MENU, false},
                           {'V', false},
                           {'V', true},
                           {VK_MENU, true},
                           {'C', false},
                           {'C', true}}) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        keys.push_back(in);
    }
    // Keys go to the active window: other test programs on the same display may take the
    // activation meanwhile, so the keys are typed again while the window was not active
    // throughout (the outcome is judged only on a try that kept it).
    bool kept_active = false;
    for (int attempt = 0; attempt < 5 && !kept_active; ++attempt) {
        SetForegroundWindow(window);
        SetFocus(window);  // the playlist view takes it
        pump_for(200, host_dialog_keys(h));
        if (GetForegroundWindow() != window) continue;
        ASSERT_NE(console, GetFocus());
        SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
        pump_for(500, host_dialog_keys(h));
        kept_active = GetForegroundWindow() == window;
    }
    ASSERT_TRUE(kept_active) << "the main window never stayed active while the keys were typed";
    EXPECT_EQ(console, GetFocus());
    EXPECT_TRUE(IsWindowVisible(console));
    // The last line is in view: the caret stands at the end of the text.
    DWORD from = 0, to = 0;
    SendMessageW(console, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(static_cast<DWORD>(GetWindowTextLengthW(console)), to);
    ShowWindow(window, SW_HIDE);
}

// --screenshot saves the named window as it shows, painted: a BMP of the window's size
// with its menu, playlist and console drawn (many colours, no blank area); a window that
// is not there is a console line.
TEST(MainWindow, ScreenshotSavesThePaintedWindow) {
    scratch_folder scratch;
    CreateDirectoryW(scratch.sub(L"components").c_str(), nullptr);
    const std::wstring picture = scratch.sub(L"host.bmp");
    host_options options;
    ASSERT_NO_THROW(options =
                        parse_host_options({L"--screenshot", L"Vellora reference host|" + picture, L"--screenshot",
                                            L"No such window|" + scratch.sub(L"none.bmp"), L"--quit"}));
    options.components_folder = scratch.sub(L"components");
    options.profile_folder = scratch.sub(L"profile");
    host h(options);
    script_runner script(h);
    int exit_code = -1;
    try {
        exit_code = script.run();
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(0, exit_code);
    EXPECT_TRUE(has_line(h.console().lines(), "Screenshot: Vellora reference host | " + wide_to_utf8(picture)));
    EXPECT_TRUE(has_line(h.console().lines(), "No window No such window for a screenshot"));
    EXPECT_FALSE(file_exists(scratch.sub(L"none.bmp")));

    std::vector<uint8_t> bmp = read_file(picture);
    const size_t header = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    ASSERT_GT(bmp.size(), header);
    BITMAPINFOHEADER info;
    std::memcpy(&info, bmp.data() + sizeof(BITMAPFILEHEADER), sizeof info);
    EXPECT_EQ(24, info.biBitCount);
    EXPECT_GE(info.biWidth, 300);
    // No colour covers most of the picture, as a black area over an unpainted window does.
    std::map<uint32_t, size_t> colours;
    size_t pixels = 0;
    const size_t stride = (static_cast<size_t>(info.biWidth) * 3 + 3) & ~size_t{3};
    for (size_t row = 0; row < static_cast<size_t>(-info.biHeight); ++row)
        for (size_t x = 0; x < static_cast<size_t>(info.biWidth); ++x, ++pixels) {
            const uint8_t* p = bmp.data() + header + row * stride + x * 3;
            ++colours[p[0] | p[1] << 8 | uint32_t(p[2]) << 16];
        }
    size_t most = 0;
    for (const auto& [colour, count] : colours) most = std::max(most, count);
    EXPECT_GT(colours.size(), 8u);
    EXPECT_LT(most * 10, pixels * 9) << "one colour covers nine tenths of the picture";
}

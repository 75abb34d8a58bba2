// The host's main window as a keyboard user meets it: View > Console, the place a
// message box sends the user to for details, shows the console pane and gives it the
// focus.
#include <windows.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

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
    SetForegroundWindow(window);
    SetFocus(window);  // the playlist view takes it
    run_host_messages(h, 200);
    ASSERT_NE(console, GetFocus());

    // Alt+V opens View, C picks Console: typed at once, since the menu runs its own loop.
    std::vector<INPUT> keys;
    for (auto [key, up] : {std::pair<WORD, bool>{VK_MENU, false}, {'V', false}, {'V', true}, {VK_MENU, true},
                           {'C', false}, {'C', true}}) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        keys.push_back(in);
    }
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    run_host_messages(h, 500);
    EXPECT_EQ(console, GetFocus());
    EXPECT_TRUE(IsWindowVisible(console));
    // The last line is in view: the caret stands at the end of the text.
    DWORD from = 0, to = 0;
    SendMessageW(console, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(static_cast<DWORD>(GetWindowTextLengthW(console)), to);
    ShowWindow(window, SW_HIDE);
}

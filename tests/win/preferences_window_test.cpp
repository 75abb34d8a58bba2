// The host's preferences window with the test component's pages: the tree by parent
// GUID, one page instance at a time, and the buttons following the page's state bits;
// also as a scripted run drives it from the command line.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/button_press.h"
#include "core/main_window.h"
#include "core/preferences_window_ids.h"
#include "support/screenshot_win.h"
#include "test_support.h"

namespace {

// Each test gets its own scratch folder and host with only the page probe component; `seen` starts
// at the console's length after start, so new_lines shows only what the test caused.
class PreferencesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        copy_components(scratch.sub(L"components"), {L"vel_page_probe.dll"});
        h = std::make_unique<host>(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
        h->start();
        seen = h->console().lines().size();
    }
    // The host goes before the scratch folder member that holds its folders.
    void TearDown() override { h.reset(); }

    // Null while no preferences window is open; the tests check this both before opening and after
    // closing.
    HWND prefs() const { return h->preferences_window_handle(); }
    HWND tree() const { return GetDlgItem(prefs(), IDC_PREFS_TREE); }
    bool apply_live() const { return IsWindowEnabled(GetDlgItem(prefs(), IDC_PREFS_APPLY)) != FALSE; }
    bool reset_live() const { return IsWindowEnabled(GetDlgItem(prefs(), IDC_PREFS_RESET)) != FALSE; }
    // Presses a control by its text in the window titled Preferences; the tests rely on a disabled
    // control answering false.
    bool press(const std::string& text) const { return press_window_control(L"Preferences", utf8_to_wide(text)); }

    // The console lines printed since the last call.
    std::vector<std::string> new_lines() {
        // Assumes the console only grows, so `seen` never passes its end.
        std::vector<std::string> lines = h->console().lines();
        std::vector<std::string> out(lines.begin() + static_cast<std::ptrdiff_t>(seen), lines.end());
        seen = lines.size();
        return out;
    }

    std::string item_text(HTREEITEM item) const {
        // 256 wide characters; longer item text is cut short.
        wchar_t text[256] = L"";
        TVITEMW data{};
        data.mask = TVIF_TEXT;
        data.hItem = item;
        data.pszText = text;
        data.cchTextMax = 256;
        SendMessageW(tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
        return wide_to_utf8(text);
    }
    HTREEITEM next(HTREEITEM item, UINT relation) const {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree(), TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
    }
    // The tree as lines, two spaces of indent a level.
    void tree_lines(HTREEITEM first, const std::string& indent, std::vector<std::string>& out) const {
        // Depth first: each item, then its children one level deeper, then its next sibling;
        // TVGN_NEXT gives null after the last sibling.
        for (HTREEITEM item = first; item; item = next(item, TVGN_NEXT)) {
            out.push_back(indent + item_text(item));
            tree_lines(next(item, TVGN_CHILD), indent + "  ", out);
        }
    }
    std::vector<std::string> tree_lines() const {
        std::vector<std::string> out;
        tree_lines(next(nullptr, TVGN_ROOT), "", out);
        return out;
    }
    // TVGN_CARET names the selected item; the item argument is ignored for it, as for TVGN_ROOT.
    std::string selected() const { return item_text(next(nullptr, TVGN_CARET)); }

    scratch_folder scratch;
    std::unique_ptr<host> h;
    size_t seen = 0;
};

}  // namespace

TEST_F(PreferencesWindow, MenuOpensOneWindowWithThePagesByParent) {
    ASSERT_EQ(nullptr, prefs());
    // SendMessageW returns only once the main window has handled the command, so the window exists
    // when checked.
    SendMessageW(h->main_window_handle(), WM_COMMAND, main_window::command_preferences, 0);
    HWND first = prefs();
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_EQ(
        (std::vector<std::string>{"Probe page, first revision", "Tools", "  Probe page", "    Probe page that fails"}),
        tree_lines());
    // Opened without a name, it shows the first node: a first-revision page, which
    // stores its changes at once and can reset.
    EXPECT_EQ("Probe page, first revision", selected());
    EXPECT_FALSE(apply_live());
    EXPECT_TRUE(reset_live());
    // A second command brings back the same window rather than a new one.
    SendMessageW(h->main_window_handle(), WM_COMMAND, main_window::command_preferences, 0);
    EXPECT_EQ(first, prefs());
    // FindWindowW finds this window first, and FindWindowExW, searching the top-level windows
    // after it, finds no other Preferences window.
    EXPECT_EQ(first, FindWindowW(nullptr, L"Preferences"));
    EXPECT_EQ(nullptr, FindWindowExW(nullptr, first, nullptr, L"Preferences"));
}

TEST_F(PreferencesWindow, ApplyAndResetFollowThePagesStateBits) {
    h->open_preferences("Probe page");
    ASSERT_NE(nullptr, prefs());
    EXPECT_EQ("Probe page", selected());
    struct step {
        const char* click;
        bool apply_live;
        bool reset_live;
        std::vector<std::string> lines;
    };
    // Each row gives the buttons after its click: Apply makes Apply dead and logs apply, Reset
    // logs reset and brings Apply back, and the second clicks on the two check boxes make each
    // button dead again.
    const std::vector<step> steps = {
        {nullptr, false, false, {}},
        {"Pending change", true, false, {}},
        {"Resettable", true, true, {}},
        {"Apply", false, true, {"probe page: apply"}},
        {"Reset", true, true, {"probe page: reset"}},
        {"Resettable", true, false, {}},
        {"Pending change", false, false, {}},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.click ? s.click : "opened");
        if (s.click) {
            EXPECT_TRUE(press(s.click));
        }
        EXPECT_EQ(s.apply_live, apply_live());
        EXPECT_EQ(s.reset_live, reset_live());
        // Checked each step, so only Apply and Reset make the page print anything.
        EXPECT_EQ(s.lines, new_lines());
    }
    // Dead buttons cannot be pressed.
    EXPECT_FALSE(press("Apply"));
    EXPECT_FALSE(press("Reset"));
}

TEST_F(PreferencesWindow, TheOpenPageShowsOnTheScreen) {
    h->open_preferences("Probe page");
    ASSERT_NE(nullptr, prefs());
    HWND check_box = nullptr;
    // The callback stops the search at the first child whose text, up to 31 characters read, is
    // Pending change, storing its handle through the LPARAM.
    EnumChildWindows(
        prefs(),
        [](HWND child, LPARAM found) {
            wchar_t text[32] = L"";
            GetWindowTextW(child, text, 32);
            if (lstrcmpW(text, L"Pending change") != 0) return TRUE;
            *reinterpret_cast<HWND*>(found) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&check_box));
    ASSERT_NE(nullptr, check_box);
    // Paints the window and all its children now, so the screen holds the page's current drawing
    // when captured.
    RedrawWindow(prefs(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The check box and its text are drawn, not covered: its area holds more than one
    // colour.
    RECT area;
    GetWindowRect(check_box, &area);
    std::vector<uint8_t> bmp = screen_bmp(area, 32);
    // Pixel data is taken to begin right after the two headers, with no palette.
    const size_t header = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    ASSERT_GT(bmp.size(), header);
    size_t differing = 0;
    // Each 4-byte pixel's first three bytes, its colour, are compared with the first pixel's; a
    // 100 by 20 area gives 2000 pixels, of which more than 20 must differ.
    for (size_t at = header; at + 4 <= bmp.size(); at += 4)
        if (!std::equal(bmp.begin() + at, bmp.begin() + at + 3, bmp.begin() + header)) ++differing;
    EXPECT_GT(differing, 20u);
}

TEST_F(PreferencesWindow, OkAppliesAChangedPageCancelAndCloseDoNot) {
    struct closing {
        const char* what;
        bool change_first;
        const char* button;  // nullptr: the close box
        bool applies;
    };
    const std::vector<closing> cases = {
        {"OK on a changed page", true, "OK", true},
        {"OK on an unchanged page", false, "OK", false},
        {"Cancel on a changed page", true, "Cancel", false},
        {"the close box on a changed page", true, nullptr, false},
    };
    for (const closing& c : cases) {
        SCOPED_TRACE(c.what);
        h->open_preferences("Probe page");
        ASSERT_NE(nullptr, prefs());
        if (c.change_first) {
            EXPECT_TRUE(press("Pending change"));
        }
        // Discards the lines from opening and from the change click, so only the closing's lines
        // remain.
        new_lines();
        if (c.button)
            EXPECT_TRUE(press(c.button));
        else
            SendMessageW(prefs(), WM_CLOSE, 0, 0);
        EXPECT_EQ(nullptr, prefs());
        std::vector<std::string> expected = {"probe page: closed"};
        // Only OK on a changed page applies, and it applies before the page closes.
        if (c.applies) expected.insert(expected.begin(), "probe page: apply");
        EXPECT_EQ(expected, new_lines());
    }
}

TEST_F(PreferencesWindow, ChoosingAnotherPageReleasesTheOpenOne) {
    h->open_preferences("Probe page");
    EXPECT_TRUE(press("Pending change"));
    new_lines();
    // A first-revision page: nothing to apply, Reset as the page says.
    h->open_preferences("Probe page, first revision");
    EXPECT_EQ("Probe page, first revision", selected());
    // The changed page is closed without an apply line: its pending change is dropped.
    EXPECT_EQ((std::vector<std::string>{"probe page: closed"}), new_lines());
    EXPECT_FALSE(apply_live());
    EXPECT_TRUE(reset_live());
    EXPECT_TRUE(press("Reset"));
    EXPECT_EQ((std::vector<std::string>{"probe page v1: reset"}), new_lines());
    // A branch shows no page.
    TreeView_SelectItem(tree(), next(next(nullptr, TVGN_ROOT), TVGN_NEXT));
    EXPECT_EQ("Tools", selected());
    EXPECT_EQ((std::vector<std::string>{"probe page v1: closed"}), new_lines());
    EXPECT_FALSE(apply_live());
    EXPECT_FALSE(reset_live());
    // Reopened from the menu, the window shows the node chosen last.
    EXPECT_TRUE(press("Cancel"));
    SendMessageW(h->main_window_handle(), WM_COMMAND, main_window::command_preferences, 0);
    EXPECT_EQ("Tools", selected());
}

TEST_F(PreferencesWindow, APageThatFailsToOpenIsReportedAndTheWindowStays) {
    // The page's failure to open becomes a console line; no page is shown, so both buttons are
    // dead.
    h->open_preferences("Probe page that fails");
    ASSERT_NE(nullptr, prefs());
    EXPECT_EQ((std::vector<std::string>{
                  "Could not open the preferences page Probe page that fails: the probe page refuses to open"}),
              new_lines());
    EXPECT_FALSE(apply_live());
    EXPECT_FALSE(reset_live());
    // An unknown name is reported and the window keeps working: the probe page then opens and
    // takes a change.
    h->open_preferences("No such page");
    EXPECT_EQ((std::vector<std::string>{"No preferences page named No such page"}), new_lines());
    h->open_preferences("Probe page");
    EXPECT_TRUE(press("Pending change"));
    EXPECT_TRUE(apply_live());
}

namespace {

// A host run from command-line arguments, to its end.
std::vector<std::string> scripted_run(const std::vector<std::wstring>& actions, int& exit_code) {
    scratch_folder scratch;
    copy_components(scratch.sub(L"components"), {L"vel_page_probe.dll"});
    host_options options;
    EXPECT_NO_THROW(options = parse_host_options(actions));
    // Parsed options are used as given except for the folders and the hidden window;
    // EXPECT_NO_THROW records a parse failure but lets the run go on with default options.
    options.components_folder = scratch.sub(L"components");
    options.profile_folder = scratch.sub(L"profile");
    options.show_window = false;
    host h(options);
    script_runner script(h);
    // run() carries out the parsed actions and returns the exit code; every console line is
    // returned, the host's own included.
    exit_code = script.run();
    return h.console().lines();
}

// The lines of `lines` that are also in `wanted`, in their order.
std::vector<std::string> only(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    // Keeps the order of `lines` and any repeats.
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (std::find(wanted.begin(), wanted.end(), line) != wanted.end()) out.push_back(line);
    return out;
}

}  // namespace

TEST(PreferencesScripted, PrefsAndPressDriveThePageAndItsButtons) {
    int exit_code = -1;
    // The second Preferences|OK finds no window, since the first closed it; this is reported, yet
    // the run ends with exit code 0. Each Pressed: line follows what that press made the page
    // print.
    std::vector<std::string> lines = scripted_run(
        {L"--prefs", L"Probe page", L"--press", L"Preferences|hello", L"--press", L"Preferences|Pending change",
         L"--press", L"Preferences|OK", L"--press", L"Preferences|OK", L"--quit"},
        exit_code);
    EXPECT_EQ(0, exit_code);
    EXPECT_EQ(
        (std::vector<std::string>{"probe page: hello", "Pressed: Preferences | hello",
                                  "Pressed: Preferences | Pending change", "probe page: apply", "probe page: closed",
                                  "Pressed: Preferences | OK", "No enabled button OK in a window Preferences",
                                  "Configuration saved; components unloaded."}),
        only(lines, {"probe page: hello", "Pressed: Preferences | hello", "Pressed: Preferences | Pending change",
                     "probe page: apply", "probe page: closed", "Pressed: Preferences | OK",
                     "No enabled button OK in a window Preferences", "Configuration saved; components unloaded."}));
}

TEST(PreferencesScripted, QuitWithTheWindowOpenClosesItWithoutApplying) {
    int exit_code = -1;
    std::vector<std::string> lines =
        scripted_run({L"--prefs", L"Probe page", L"--press", L"Preferences|Pending change", L"--quit"}, exit_code);
    EXPECT_EQ(0, exit_code);
    // Quitting with the page changed closes the window without applying, before the configuration
    // is saved.
    EXPECT_FALSE(has_line(lines, "probe page: apply"));
    EXPECT_EQ((std::vector<std::string>{"probe page: closed", "Configuration saved; components unloaded."}),
              only(lines, {"probe page: closed", "Configuration saved; components unloaded."}));
}

TEST(PreferencesScripted, PrefsNeedsAPageName) {
    auto error_of = [](const std::vector<std::wstring>& args) {
        // failure_of gives the error text of what throws, or nothing when it returns; (parsed)
        // marks a successful parse.
        return failure_of([&] { parse_host_options(args); }).value_or("(parsed)");
    };
    EXPECT_EQ("missing value after --prefs", error_of({L"--prefs"}));
    // An empty name is refused as well as a missing one.
    EXPECT_EQ("--prefs takes the name of a preferences page", error_of({L"--prefs", L""}));
}

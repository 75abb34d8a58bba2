// The first-run consent dialog as the user meets it: opened by a check that finds the
// statistics consent unasked, answered through its real controls in the host's
// message loop, and followed by the check that waited for it, against the real
// update server.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/host_api_impl.h"
#include "frame/dialog_window_win.h"
#include "settings_test_support.h"
#include "update_dialog_harness.h"
#include "upkeep/settings/first_run_dialog_ids.h"

namespace {

// An empty catalogue: the server knows none of the installed components, so every
// check ends with "No updated components were found." and, only when the user started
// it, the question whether to list the components anyway.
const char kCatalogue[] = R"({"components":[]})";
const char kCheckDone[] = "[Autoupdate] No updated components were found.";
const char kManualQuestion[] = "[message box] Tendwell | 0x144 | All components are up to date";

constexpr int kNotAsked = 2;

std::vector<HWND> consent_dialogs() {
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM out) -> BOOL {
            if (window_text(window) == "Tendwell" && GetDlgItem(window, IDC_FR_LIST) && GetDlgItem(window, IDC_FR_YES))
                reinterpret_cast<std::vector<HWND>*>(out)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND consent_dialog() {
    std::vector<HWND> all = consent_dialogs();
    return all.empty() ? nullptr : all.front();
}

POINT top_left(const RECT& r) { return {r.left, r.top}; }

class FirstRunDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new update_server_process(kCatalogue); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void start(int32_t interval_hours = 0) {
        stored_settings settings;
        settings.interval_hours = interval_hours;
        settings.consent = kNotAsked;
        h = std::make_unique<dialog_host>(*server, settings);
        loop = std::make_unique<host_loop>(h->get());
    }
    HWND open_from_menu() {
        h->get().menu().execute_by_name("Check for updates...");
        loop->run_until([] { return consent_dialog() != nullptr; }, 10000);
        return consent_dialog();
    }
    size_t lines(const std::string& prefix) { return count_lines_starting(h->get().console().lines(), prefix); }
    // Runs the host's loop until the deferred check has reported, then a little
    // longer, so that a second check or a late question would show too.
    void wait_for_check() {
        EXPECT_TRUE(loop->run_until([&] { return lines(kCheckDone) > 0; }, 20000));
        loop->run_for(500);
    }

    static update_server_process* server;
    std::unique_ptr<dialog_host> h;
    std::unique_ptr<host_loop> loop;
};

update_server_process* FirstRunDialog::server = nullptr;

enum class answer_by { yes_button, enter_key, no_button, escape_key, close_box };

struct answer_case {
    const char* name;
    answer_by how;
    int32_t consent;
};

// Only "No" refuses; every other way out of the dialog consents.
const answer_case kAnswers[] = {
    {"Yes", answer_by::yes_button, 1},
    {"Enter (Yes is the default)", answer_by::enter_key, 1},
    {"No", answer_by::no_button, 0},
    {"Escape", answer_by::escape_key, 1},
    {"the window's close box", answer_by::close_box, 1},
};

void give_answer(HWND dialog, answer_by how) {
    switch (how) {
    case answer_by::yes_button: SendMessageW(GetDlgItem(dialog, IDC_FR_YES), BM_CLICK, 0, 0); break;
    case answer_by::no_button: SendMessageW(GetDlgItem(dialog, IDC_FR_NO), BM_CLICK, 0, 0); break;
    // Keys go to the focused control and reach the dialog through the host's loop.
    case answer_by::enter_key: PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0); break;
    case answer_by::escape_key: PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0); break;
    case answer_by::close_box: PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
}

}  // namespace

// A check from the menu asks first; after any answer the same check runs, still as a
// manual check (the question at its end comes only for those), and the answer is kept.
TEST_F(FirstRunDialog, EveryAnswerIsStoredAndTheMenuCheckRunsAsManual) {
    for (const answer_case& c : kAnswers) {
        SCOPED_TRACE(c.name);
        start();
        HWND dialog = open_from_menu();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(GetDlgItem(dialog, IDC_FR_YES), GetFocus());
        loop->run_for(300);
        EXPECT_EQ(0u, lines(kCheckDone)) << "no check before the answer";

        give_answer(dialog, c.how);
        wait_for_check();
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_EQ(1u, lines(kCheckDone));
        EXPECT_EQ(1u, lines(kManualQuestion));
        EXPECT_EQ(c.consent, h->shut_down().consent);
    }
}

// The check at start-up asks too, and the check that follows stays automatic: no
// question at its end, and it records its time.
TEST_F(FirstRunDialog, StartUpCheckAsksAndThenRunsAsAutomatic) {
    start(24);
    ASSERT_TRUE(loop->run_until([] { return consent_dialog() != nullptr; }, 10000));
    EXPECT_EQ(0u, lines(kCheckDone));
    SendMessageW(GetDlgItem(consent_dialog(), IDC_FR_NO), BM_CLICK, 0, 0);
    wait_for_check();
    EXPECT_EQ(0u, lines("[message box]"));
    saved_settings saved = h->shut_down();
    EXPECT_EQ(0, saved.consent);
    EXPECT_NE(0u, saved.last_check);
}

// Asking again while the dialog is open brings it back instead of opening another;
// the later request from the menu decides how the waiting check runs.
TEST_F(FirstRunDialog, OneDialogAtATimeActivatedWhenAskedAgain) {
    start(24);
    ASSERT_TRUE(loop->run_until([] { return consent_dialog() != nullptr; }, 10000));
    HWND dialog = consent_dialog();

    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                 nullptr);
    SetActiveWindow(other);
    ASSERT_EQ(other, GetActiveWindow());
    EXPECT_EQ(dialog, open_from_menu());
    EXPECT_EQ(1u, consent_dialogs().size());
    EXPECT_EQ(dialog, GetActiveWindow());
    DestroyWindow(other);

    SendMessageW(GetDlgItem(dialog, IDC_FR_YES), BM_CLICK, 0, 0);
    wait_for_check();
    EXPECT_EQ(1u, lines(kManualQuestion));
    EXPECT_EQ(1, h->shut_down().consent);
}

// Collapsed the dialog hides the list and its heading, its buttons sit right under
// the "Click here" line and the window is shorter by the list's height, its top
// moved up by half of that; the link expands it back to the template's layout.
TEST_F(FirstRunDialog, CollapsedAtFirstAndExpandedByTheLink) {
    start();
    HWND dialog = open_from_menu();
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, IDC_FR_LIST);
    HWND yes = GetDlgItem(dialog, IDC_FR_YES), no = GetDlgItem(dialog, IDC_FR_NO);
    loop->run_for(200);

    EXPECT_EQ(template_rect(dialog, 7, 85, 285, 82), rect_in_parent(list));
    RECT list_client;
    GetClientRect(list, &list_client);
    const int h_list = list_client.bottom;
    ASSERT_GT(h_list, 0);
    const RECT full_client = template_rect(dialog, 0, 0, 299, 193);
    RECT window, client;
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    const int frame_height = (window.bottom - window.top) - client.bottom;
    const int full_height = full_client.bottom + frame_height;

    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_FR_LIST_HEADING)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_FR_SHOW_LIST_LINK)));
    const RECT yes_full = template_rect(dialog, 97, 172, 50, 14), no_full = template_rect(dialog, 152, 172, 50, 14);
    EXPECT_EQ((POINT{yes_full.left, yes_full.top - h_list}), top_left(rect_in_parent(yes)));
    EXPECT_EQ((POINT{no_full.left, no_full.top - h_list}), top_left(rect_in_parent(no)));
    EXPECT_EQ(full_client.right, client.right);
    EXPECT_EQ(full_client.bottom - h_list, client.bottom);
    // Created centred on the work area at full height, then moved up by half the list.
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int centred_top = work.top + ((work.bottom - work.top) - full_height) / 2;
    EXPECT_EQ(centred_top - h_list / 2, window.top);
    save_window_png(dialog, "consent-dialog-collapsed");

    SendMessageW(GetDlgItem(dialog, IDC_FR_SHOW_LIST_LINK), WM_CHAR, VK_SPACE, 0);
    loop->run_for(200);
    RECT expanded, expanded_client;
    GetWindowRect(dialog, &expanded);
    GetClientRect(dialog, &expanded_client);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(list, GetFocus());
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_FR_SHOW_LIST_LINK)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_FR_LIST_HEADING)));
    EXPECT_EQ(top_left(yes_full), top_left(rect_in_parent(yes)));
    EXPECT_EQ(top_left(no_full), top_left(rect_in_parent(no)));
    EXPECT_EQ(top_left(window), top_left(expanded));
    EXPECT_EQ(full_client.bottom, expanded_client.bottom);
    EXPECT_EQ(full_client.right, expanded_client.right);
    EXPECT_EQ(0u, window_text(list).find("== Hardware ==\r\n  Processor manufacturer"));
    // Expanded, every control is where the template puts it.
    const template_control controls[] = {
        {IDC_FR_BAND, L"Static", "", SS_LEFT, {0, 0, 299, 38}, true},
        {IDC_FR_SEPARATOR, L"Static", "", SS_SUNKEN, {-1, 38, 301, 1}, true},
        {IDC_FR_INTRO, L"Static", nullptr, SS_LEFT, {7, 7, 285, 25}, true},
        {-1,
         L"Static",
         "Allowing this helps the developers to know more about you, the users, so they can be more focused on "
         "optimizing the application according to its real usage by real people.",
         SS_NOPREFIX,
         {7, 43, 280, 17},
         true},
        {IDC_FR_STATS_LINK,
         L"Static",
         "All aggregated data are publicly available <A>here</A>.",
         WS_TABSTOP,
         {7, 63, 280, 8},
         true},
        {IDC_FR_SHOW_LIST_LINK, L"Static", nullptr, WS_TABSTOP, {7, 75, 280, 8}, true},
        {IDC_FR_LIST_HEADING,
         L"Static",
         "The following information are currently collected:",
         SS_LEFT,
         {7, 75, 280, 8},
         true},
        {IDC_FR_LIST, L"Edit", nullptr, ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP, {7, 85, 285, 82}, true},
        {IDC_FR_YES, L"Button", "Yes", BS_DEFPUSHBUTTON | WS_TABSTOP, {97, 172, 50, 14}, true},
        {IDC_FR_NO, L"Button", "No", WS_TABSTOP, {152, 172, 50, 14}, true},
    };
    expect_template_controls(dialog, controls);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
    EXPECT_EQ(static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME),
              style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME));
    save_window_png(dialog, "consent-dialog-expanded");
}

// The header band and the introduction sit on the window colour; the rest of the
// dialog keeps the dialog colour. The texts are the template's.
TEST_F(FirstRunDialog, TextsIconsAndColours) {
    start();
    HWND dialog = open_from_menu();
    ASSERT_TRUE(dialog);
    loop->run_for(300);
    EXPECT_EQ(
        "Thank you for installing the Tendwell component. It is going to send a list of all your components over the "
        "Internet to see if there are any updates available for you.\nCan it send anonymous information about your "
        "computer and Vellora as well?",
        window_text(GetDlgItem(dialog, IDC_FR_INTRO)));
    EXPECT_EQ("Click <A>here</A> to see what information specifically are collected.",
              window_text(GetDlgItem(dialog, IDC_FR_SHOW_LIST_LINK)));
    EXPECT_EQ(h->get().main_window_handle(), GetWindow(dialog, GW_OWNER));
    EXPECT_TRUE(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0));
    EXPECT_TRUE(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0));

    RECT band = rect_in_parent(GetDlgItem(dialog, IDC_FR_BAND));
    POINT in_band = {band.right - 3, band.top + 2};
    POINT below = {3, rect_in_parent(GetDlgItem(dialog, IDC_FR_SEPARATOR)).bottom + 3};
    ClientToScreen(dialog, &in_band);
    ClientToScreen(dialog, &below);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), screen_pixel(in_band));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), screen_pixel(below));
    ASSERT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_BTNFACE)) << "the colours must differ to tell";
}

// The statistics link opens the public statistics page on the update server.
TEST_F(FirstRunDialog, StatisticsLinkOpensTheStatisticsPage) {
    start();
    HWND dialog = open_from_menu();
    ASSERT_TRUE(dialog);
    SendMessageW(GetDlgItem(dialog, IDC_FR_STATS_LINK), WM_CHAR, VK_RETURN, 0);
    EXPECT_EQ(1u, lines("[shell] open | http://updates.tendwell.test/stats |  | 10"));
    EXPECT_TRUE(IsWindow(dialog)) << "the link does not answer the question";
}

// When the dialog cannot be created, the console says why, no check runs and the
// question stays open for the next check.
TEST_F(FirstRunDialog, CreationFailureIsAConsoleLineAndNoCheck) {
    start();
    HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    auto& api = static_cast<host_api_impl&>(h->get().api());
    const HWND main_window = api.get_main_window();
    api.set_main_window(gone);  // the dialog's owner no longer exists
    h->get().menu().execute_by_name("Check for updates...");
    api.set_main_window(main_window);
    loop->run_for(1000);
    EXPECT_EQ(nullptr, consent_dialog());
    EXPECT_EQ(1u, lines("Window creation failure: "));
    EXPECT_EQ(0u, lines("[Autoupdate]"));
    EXPECT_EQ(kNotAsked, h->shut_down().consent);
}

// The update notifier's preferences page as the host uses it: the page service of the
// real vel_upkeep.dll, loaded by the reference host, instantiated in a test window
// with a callback that records what the page reports; the user's actions through the
// page's real controls; what was stored read back from the saved configuration.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/preferences_window_ids.h"
#include "frame/api/exceptions.h"
#include "frame/api/preferences_page_win.h"
#include "frame/dialog_window_win.h"
#include "frame/service_impl.h"
#include "settings_test_support.h"
#include "update_dialog_harness.h"
#include "upkeep/checking/file_time_win.h"
#include "upkeep/settings/prefs_page_ids.h"

namespace {

constexpr guid kPageGuid = guid::parse("{0C5586BC-7E34-4703-B80C-6F2C36C1B072}");
constexpr uint64_t kHour = 36000000000ull;
constexpr uint32_t kResettable = preferences_page_instance::state_resettable;
constexpr uint32_t kChanged = preferences_page_instance::state_changed;

// Every installed component is unknown to the server: a check ends with "No updated
// components were found." and, for a manual check only, a question.
const char kCatalogue[] = R"({"components":[]})";
const char kCheckDone[] = "[Autoupdate] No updated components were found.";
const char kManualQuestion[] = "[message box] Tendwell | 0x144 | ";

const char kDisabledWarning[] =
    "The components folder is read-only or you don't have\nwrite permissions to it, not even when "
    "elevated.\nPeriodic automatic updating has been disabled.";

class recording_callback : public preferences_page_callback {
public:
    void on_state_changed() override { ++calls; }
    int calls = 0;
};

// A top-level window standing in for the host's preferences window.
HWND create_parent_window() {
    static const wchar_t kClass[] = L"prefs page test parent";
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    cls.lpszClassName = kClass;
    RegisterClassW(&cls);  // fails harmlessly from the second time on
    HWND window = CreateWindowExW(0, kClass, L"Preferences", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 60, 60, 620, 560,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return window;
}

std::vector<HWND> visible_tooltips() {
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t cls[64] = L"";
            GetClassNameW(window, cls, 64);
            if (std::wstring(cls) == TOOLTIPS_CLASSW && IsWindowVisible(window))
                reinterpret_cast<std::vector<HWND>*>(out)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string tooltip_text(HWND tooltip) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    if (!SendMessageW(tooltip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) return "";
    wchar_t text[512] = L"";
    tool.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
    return wide_to_utf8(text);
}

std::string shown_time(uint64_t file_time) { return format_timestamp(file_time).substr(0, 16); }

class PrefsPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new update_server_process(kCatalogue); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void TearDown() override { close(); }

    void start(const stored_settings& settings,
               const std::function<void(const std::wstring&)>& before_start = nullptr) {
        close();
        h = std::make_unique<dialog_host>(*server, settings, before_start);
        loop = std::make_unique<host_loop>(h->get());
    }
    service_ptr_t<preferences_page_v3> service() {
        for (auto& page : h->get().registry().all_of<preferences_page>())
            if (page->get_guid() == kPageGuid) return page.query<preferences_page_v3>();
        return nullptr;
    }
    // Opens the page in a fresh parent window.
    HWND open() {
        callback = service_new<recording_callback, recording_callback>();
        parent = create_parent_window();
        instance = service()->instantiate(parent, callback);
        page = instance->get_wnd();
        loop->run_for(100);
        return page;
    }
    // Opens the page in the host's preferences window ("File > Preferences..."); answers
    // that window.
    HWND open_in_host() {
        h->get().open_preferences("Tendwell");
        HWND window = h->get().preferences_window_handle();
        loop->run_for(300);
        page = nullptr;
        for (HWND child = GetWindow(window, GW_CHILD); child && !page; child = GetWindow(child, GW_HWNDNEXT))
            if (GetDlgItem(child, IDC_PP_INTERVAL)) page = child;
        return page ? window : nullptr;
    }
    void close() {
        instance.reset();
        if (parent) DestroyWindow(parent);
        parent = nullptr;
    }
    saved_settings shut_down() {
        close();
        return h->shut_down();
    }

    std::string text(int id) { return window_text(GetDlgItem(page, id)); }
    int shown_index() { return static_cast<int>(SendDlgItemMessageW(page, IDC_PP_INTERVAL, CB_GETCURSEL, 0, 0)); }
    // What the user does: pick an entry of the list, click the check box, activate a link.
    void choose_interval(int index) {
        SendDlgItemMessageW(page, IDC_PP_INTERVAL, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_PP_INTERVAL, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_PP_INTERVAL)));
    }
    LRESULT click_consent() {
        SendMessageW(GetDlgItem(page, IDC_PP_CONSENT), BM_CLICK, 0, 0);
        return SendDlgItemMessageW(page, IDC_PP_CONSENT, BM_GETCHECK, 0, 0);
    }
    void activate_link(int id) { SendMessageW(GetDlgItem(page, id), WM_CHAR, VK_SPACE, 0); }
    DWORD consent_box_type() {
        return static_cast<DWORD>(GetWindowLongPtrW(GetDlgItem(page, IDC_PP_CONSENT), GWL_STYLE)) & BS_TYPEMASK;
    }
    size_t lines(const std::string& prefix) { return count_lines_starting(h->get().console().lines(), prefix); }

    static update_server_process* server;
    std::unique_ptr<dialog_host> h;
    std::unique_ptr<host_loop> loop;
    service_ptr_t<recording_callback> callback;
    service_ptr_t<preferences_page_instance> instance;
    HWND parent = nullptr;
    HWND page = nullptr;
};

update_server_process* PrefsPage::server = nullptr;

stored_settings settings_with(int32_t interval, int32_t consent, uint64_t last_check = 0) {
    stored_settings s;
    s.interval_hours = interval;
    s.consent = consent;
    s.last_check = last_check;
    return s;
}

}  // namespace

// The page service: the names and GUIDs the host sorts it by, its help address, and
// the refusal of the first revision's window creation.
TEST_F(PrefsPage, ServiceAnswersEveryRevision) {
    start(settings_with(0, 1));
    service_ptr_t<preferences_page_v3> page = service();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page.query<preferences_page_v2>());
    EXPECT_STREQ("Tendwell", page->get_name());
    EXPECT_TRUE(page->get_parent_guid() == preferences_branches::tools);
    EXPECT_FALSE(page->reset_query());
    EXPECT_EQ(0.0, page->get_sort_priority());
    string_sink_std url;
    url.set_string("old text");
    EXPECT_TRUE(page->get_help_url(url));
    EXPECT_EQ("http://help.vellora.test/Vellora 1.0.0/preferences/0C5586BC-7E34-4703-B80C-6F2C36C1B072/Tendwell",
              url.str());
    try {
        page->create(nullptr);
        ADD_FAILURE() << "the old window creation must be refused";
    } catch (const std::exception& e) {
        EXPECT_STREQ("Feature not implemented", e.what());
    }

    // A page that cannot be created is an exception for the host, with the reason.
    HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    try {
        page->instantiate(gone, service_new<recording_callback, recording_callback>());
        ADD_FAILURE() << "a page without its parent window cannot be made";
    } catch (const exception_win32& e) {
        EXPECT_EQ(static_cast<uint32_t>(ERROR_INVALID_WINDOW_HANDLE), e.get_code());
    }
}

// The controls in template order, with their classes, texts, styles and places.
TEST_F(PrefsPage, ControlsMatchTheTemplate) {
    start(settings_with(24, 1));
    ASSERT_TRUE(open());
    const template_control controls[] = {
        {-1, L"Button", "Tendwell", BS_GROUPBOX, {7, 7, 317, 95}, true},
        {-1, L"Static", "Look for component updates on the Internet automatically", SS_LEFT, {17, 24, 190, 8}, true},
        // The scroll bar style goes to the drop-down list (below).
        {1000, L"ComboBox", nullptr, CBS_DROPDOWNLIST | WS_TABSTOP, {207, 22, 65, 30}, false},
        {-1, L"Static", nullptr, SS_ICON, {287, 18, 21, 20}, false},
        {-1, L"Static", "Last check:", SS_RIGHT, {22, 47, 55, 8}, true},
        {1001, L"Static", nullptr, SS_LEFT, {87, 47, 75, 8}, true},
        {-1, L"Static", "Next check:", SS_RIGHT, {22, 57, 55, 8}, true},
        {1002, L"Static", nullptr, SS_LEFT, {87, 57, 75, 8}, true},
        {-1, L"Static", "Hidden updates:", SS_RIGHT, {22, 72, 55, 8}, true},
        {1004, L"Static", nullptr, SS_LEFT, {87, 72, 75, 8}, true},
        {1003,
         L"Static",
         "<A>Update now</A> here or using the main menu command manually to review or show them.",
         WS_TABSTOP,
         {27, 82, 285, 8},
         true},
        {-1, L"Button", "Statistics", BS_GROUPBOX, {7, 107, 318, 172}, true},
        {1009,
         L"Button",
         "Send anonymous information about hardware, software and Vellora when updating",
         WS_TABSTOP,
         {17, 122, 300, 10},
         true},
        {-1,
         L"Static",
         "Allowing this helps the developers to know more about you, the users, so they can be more focused on "
         "optimizing the application according to its real usage.",
         SS_NOPREFIX,
         {27, 135, 285, 17},
         true},
        {1007,
         L"Static",
         "All aggregated data are publicly available <A>here</A>.",
         WS_TABSTOP,
         {27, 154, 285, 8},
         true},
        {-1, L"Static", "The following information are currently collected:", SS_LEFT, {27, 165, 285, 8}, true},
        {1011, L"Edit", nullptr, ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP, {26, 175, 285, 93}, true},
    };
    expect_template_controls(page, controls);
    COMBOBOXINFO combo{};
    combo.cbSize = sizeof combo;
    ASSERT_TRUE(GetComboBoxInfo(GetDlgItem(page, IDC_PP_INTERVAL), &combo));
    EXPECT_TRUE(GetWindowLongPtrW(combo.hwndList, GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(SendMessageW(GetWindow(GetDlgItem(page, 1000), GW_HWNDNEXT), STM_GETICON, 0, 0)) << "the icon";
    EXPECT_EQ(WS_CHILD, static_cast<DWORD>(GetWindowLongPtrW(page, GWL_STYLE)) & (WS_CHILD | WS_CAPTION));
    RECT client;
    GetClientRect(page, &client);
    EXPECT_EQ(template_rect(page, 0, 0, 332, 286), client);
    std::vector<std::string> labels;
    for (int i = 0, n = static_cast<int>(SendDlgItemMessageW(page, IDC_PP_INTERVAL, CB_GETCOUNT, 0, 0)); i < n; ++i) {
        wchar_t label[64] = L"";
        SendDlgItemMessageW(page, IDC_PP_INTERVAL, CB_GETLBTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(label));
        labels.push_back(wide_to_utf8(label));
    }
    EXPECT_EQ((std::vector<std::string>{"never", "each 8 hours", "each day", "each 2 days", "each 4 days", "each week",
                                        "each 2 weeks", "each 3 weeks", "each month"}),
              labels);
    EXPECT_EQ(
        0u, text(IDC_PP_STATS_LIST).find("== Hardware ==\r\n  Processor manufacturer, model, supported features\r\n"));
    EXPECT_TRUE(visible_tooltips().empty()) << "no warning while updating is possible";
}

// A stored interval shows the first entry whose hours are not below it (above the
// longest: "each day") without reporting a change; Apply stores the entry's hours.
TEST_F(PrefsPage, StoredIntervalShowsItsEntryAndApplyStoresTheEntry) {
    struct interval_case {
        int32_t stored;
        int shown;
        int32_t applied;
    };
    const interval_case cases[] = {{-5, 0, 0},  {0, 0, 0},     {8, 1, 8},    {12, 2, 24},
                                   {24, 2, 24}, {720, 8, 720}, {1000, 2, 24}};
    for (const interval_case& c : cases) {
        SCOPED_TRACE(c.stored);
        start(settings_with(c.stored, 1));
        ASSERT_TRUE(open());
        EXPECT_EQ(c.shown, shown_index());
        EXPECT_EQ(kResettable, instance->get_state());
        EXPECT_EQ(0, callback->calls);
        instance->apply();
        EXPECT_EQ(kResettable, instance->get_state());
        EXPECT_EQ(1, callback->calls);
        EXPECT_EQ(c.applied, shut_down().interval_hours);
    }
}

// Unasked consent shows the undecided box; the first click makes it unchecked (a
// change), the second checked; the undecided state does not come back.
TEST_F(PrefsPage, ConsentBoxGoesFromUndecidedToUncheckedToChecked) {
    start(settings_with(24, 2));
    ASSERT_TRUE(open());
    EXPECT_EQ(BST_INDETERMINATE, SendDlgItemMessageW(page, IDC_PP_CONSENT, BM_GETCHECK, 0, 0));
    EXPECT_EQ(static_cast<DWORD>(BS_AUTO3STATE), consent_box_type());

    EXPECT_EQ(BST_UNCHECKED, click_consent());
    EXPECT_EQ(static_cast<DWORD>(BS_AUTOCHECKBOX), consent_box_type());
    EXPECT_EQ(kResettable | kChanged, instance->get_state());
    EXPECT_EQ(1, callback->calls);
    EXPECT_EQ(BST_CHECKED, click_consent());
    EXPECT_EQ(kResettable | kChanged, instance->get_state());
    EXPECT_EQ(1, callback->calls) << "still changed: not reported again";
    EXPECT_EQ(BST_UNCHECKED, click_consent());
    EXPECT_EQ(BST_CHECKED, click_consent());

    instance->apply();
    EXPECT_EQ(kResettable, instance->get_state());
    EXPECT_EQ(2, callback->calls);
    EXPECT_EQ(1, shut_down().consent);
}

TEST_F(PrefsPage, StoredConsentShowsAsATwoStateBox) {
    for (int32_t consent : {0, 1}) {
        start(settings_with(24, consent));
        ASSERT_TRUE(open());
        EXPECT_EQ(consent ? BST_CHECKED : BST_UNCHECKED, SendDlgItemMessageW(page, IDC_PP_CONSENT, BM_GETCHECK, 0, 0));
        EXPECT_EQ(static_cast<DWORD>(BS_AUTOCHECKBOX), consent_box_type());
    }
}

// After Apply the page compares with what it stored: a stored 12 became 24, and
// clicking the consent box there and back again leaves nothing changed.
TEST_F(PrefsPage, AfterApplyThePageComparesWithWhatItStored) {
    start(settings_with(12, 0));
    ASSERT_TRUE(open());
    click_consent();
    instance->apply();
    EXPECT_EQ(kResettable, instance->get_state());
    click_consent();
    EXPECT_EQ(kResettable | kChanged, instance->get_state());
    click_consent();
    EXPECT_EQ(kResettable, instance->get_state());
    EXPECT_EQ(4, callback->calls);
    saved_settings saved = shut_down();
    EXPECT_EQ(24, saved.interval_hours);
    EXPECT_EQ(1, saved.consent);
}

// Reset shows the defaults ("each day", undecided) and reports a change only when they
// differ from what is stored; it also clears the install-notice suppression, which
// is stored with the next Apply and only then.
TEST_F(PrefsPage, ResetShowsTheDefaultsAndStoresNothingUntilApply) {
    stored_settings defaults = settings_with(24, 2);
    defaults.install_notice_off = true;
    for (bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "with Apply" : "without Apply");
        start(defaults);
        ASSERT_TRUE(open());
        instance->reset();
        EXPECT_EQ(kResettable, instance->get_state());
        EXPECT_EQ(0, callback->calls);
        if (apply) instance->apply();
        EXPECT_EQ(!apply, shut_down().install_notice_off);
    }

    start(settings_with(8, 1));
    ASSERT_TRUE(open());
    instance->reset();
    EXPECT_EQ(2, shown_index());
    EXPECT_EQ(BST_INDETERMINATE, SendDlgItemMessageW(page, IDC_PP_CONSENT, BM_GETCHECK, 0, 0));
    EXPECT_EQ(static_cast<DWORD>(BS_AUTO3STATE), consent_box_type());
    EXPECT_EQ(kResettable | kChanged, instance->get_state());
    EXPECT_EQ(1, callback->calls);
    instance->apply();
    saved_settings saved = shut_down();
    EXPECT_EQ(24, saved.interval_hours);
    EXPECT_EQ(2, saved.consent);
}

// Last and next check: "never", "soon" or a local time to the minute.
TEST_F(PrefsPage, LastAndNextCheck) {
    const uint64_t now = current_file_time();
    struct time_case {
        const char* what;
        int32_t interval;
        uint64_t last;
        std::string last_text;
        std::string next_text;
    };
    const time_case cases[] = {
        {"no check yet", 24, 0, "never", "soon"},
        {"never checks", 0, 0, "never", "never"},
        {"never, checked before", 0, now - kHour, shown_time(now - kHour), "never"},
        {"within the interval", 24, now - kHour, shown_time(now - kHour), shown_time(now - kHour + 24 * kHour)},
        {"interval over", 8, now - 9 * kHour, shown_time(now - 9 * kHour), "soon"},
        {"time that cannot be shown", 24, 0x8000000000000000ull, "<invalid timesta", "<invalid timesta"},
    };
    for (const time_case& c : cases) {
        SCOPED_TRACE(c.what);
        start(settings_with(c.interval, 1, c.last));
        ASSERT_TRUE(open());
        EXPECT_EQ(c.last_text, text(IDC_PP_LAST_CHECK));
        EXPECT_EQ(c.next_text, text(IDC_PP_NEXT_CHECK));
    }

    // Choosing an entry shows its next check at once, before Apply.
    start(settings_with(24, 1, now - kHour));
    ASSERT_TRUE(open());
    choose_interval(0);
    EXPECT_EQ("never", text(IDC_PP_NEXT_CHECK));
    EXPECT_EQ(kResettable | kChanged, instance->get_state());
    choose_interval(3);
    EXPECT_EQ(shown_time(now - kHour + 48 * kHour), text(IDC_PP_NEXT_CHECK));
    choose_interval(2);
    EXPECT_EQ(kResettable, instance->get_state());
    EXPECT_EQ(2, callback->calls);
}

TEST_F(PrefsPage, HiddenUpdatesAreCounted) {
    stored_settings s = settings_with(24, 1);
    start(s);
    ASSERT_TRUE(open());
    EXPECT_EQ("none", text(IDC_PP_HIDDEN_COUNT));
    s.hidden = {{"a.dll", "1.0"}, {"b.dll", "2.0"}};
    start(s);
    ASSERT_TRUE(open());
    EXPECT_EQ("2", text(IDC_PP_HIDDEN_COUNT));
}

// "Update now" starts a manual check (the question at its end comes only for those),
// leaves the pending values alone, and the page shows the new last check by itself.
TEST_F(PrefsPage, UpdateNowStartsAManualCheck) {
    start(settings_with(24, 1, current_file_time() - kHour));
    ASSERT_TRUE(open());
    choose_interval(5);
    const int calls = callback->calls;
    const std::string before = text(IDC_PP_LAST_CHECK);
    activate_link(IDC_PP_UPDATE_NOW);
    EXPECT_TRUE(loop->run_until([&] { return lines(kCheckDone) > 0; }, 20000));
    EXPECT_TRUE(loop->run_until([&] { return text(IDC_PP_LAST_CHECK) != before; }, 3000));
    EXPECT_EQ(shown_time(current_file_time()), text(IDC_PP_LAST_CHECK));
    EXPECT_EQ(1u, lines(kManualQuestion));
    EXPECT_EQ(5, shown_index());
    EXPECT_EQ(kResettable | kChanged, instance->get_state());
    EXPECT_EQ(calls, callback->calls);
}

// While a check runs, "Update now" starts no second one.
TEST_F(PrefsPage, UpdateNowDoesNothingWhileACheckRuns) {
    start(settings_with(0, 1));
    ASSERT_TRUE(open());
    h->get().menu().execute_by_name("Check for updates...");
    // The check's result comes back through the message loop, so it is still running.
    activate_link(IDC_PP_UPDATE_NOW);
    EXPECT_TRUE(loop->run_until([&] { return lines(kCheckDone) > 0; }, 20000));
    loop->run_for(1500);
    EXPECT_EQ(1u, lines(kCheckDone));
    EXPECT_EQ(1u, lines(kManualQuestion));
}

TEST_F(PrefsPage, StatisticsLinkOpensTheStatisticsPage) {
    start(settings_with(24, 1));
    ASSERT_TRUE(open());
    activate_link(IDC_PP_STATS_LINK);
    EXPECT_EQ(1u, lines("[shell] open | http://updates.tendwell.test/stats |  | 10"));
    EXPECT_EQ(kResettable, instance->get_state());
}

// With the component file read-only, periodic updating is off and a balloon points
// at the interval box; it follows the preferences window and a click closes it.
TEST_F(PrefsPage, WarningBalloonWhenUpdatingIsDisabled) {
    std::wstring upkeep_file;
    start(settings_with(24, 1), [&](const std::wstring& components) {
        upkeep_file = components + L"\\vel_upkeep.dll";
        SetFileAttributesW(upkeep_file.c_str(), FILE_ATTRIBUTE_READONLY);
    });
    EXPECT_EQ(1u, lines("[Autoupdate] Component file is read-only, periodic automatic updating is disabled."));
    HWND window = open_in_host();
    ASSERT_TRUE(window);
    std::vector<HWND> tips = visible_tooltips();
    ASSERT_EQ(1u, tips.size());
    HWND balloon = tips[0];
    EXPECT_EQ(kDisabledWarning, tooltip_text(balloon));

    // Its tip is at three quarters of the box's bottom edge.
    RECT box;
    GetWindowRect(GetDlgItem(page, IDC_PP_INTERVAL), &box);
    const POINT tip = {(3 * box.right + box.left) / 4, box.bottom};
    RECT at;
    GetWindowRect(balloon, &at);
    EXPECT_LE(at.left, tip.x);
    EXPECT_GE(at.right, tip.x);
    EXPECT_TRUE(std::abs(at.top - tip.y) <= 2 || std::abs(at.bottom - tip.y) <= 2) << at.top << " " << tip.y;
    RECT picture;
    GetWindowRect(window, &picture);
    UnionRect(&picture, &picture, &at);
    save_area_png(picture, "prefs-page-warning");

    // The preferences window moves; the balloon goes with it.
    RECT before;
    GetWindowRect(window, &before);
    SetWindowPos(window, nullptr, before.left + 40, before.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    loop->run_for(200);
    RECT moved;
    GetWindowRect(balloon, &moved);
    EXPECT_EQ((RECT{at.left + 40, at.top + 30, at.right + 40, at.bottom + 30}), moved);

    // A click on the balloon closes it, and the focus goes back where it was.
    HWND focused = GetFocus();
    ASSERT_TRUE(focused);
    SetCursorPos((moved.left + moved.right) / 2, (moved.top + moved.bottom) / 2);
    loop->run_for(300);  // the pointer arrives before the button goes down
    INPUT click[2] = {};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    EXPECT_EQ(2u, SendInput(2, click, sizeof click[0]));
    EXPECT_TRUE(loop->run_until([&] { return !IsWindowVisible(balloon); }, 3000));
    EXPECT_EQ(focused, GetFocus());

    shut_down();
    SetFileAttributesW(upkeep_file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The page goes with the host's last reference to the instance.
TEST_F(PrefsPage, ReleasingTheInstanceDestroysThePage) {
    start(settings_with(24, 1));
    ASSERT_TRUE(open());
    EXPECT_TRUE(IsWindow(page));
    instance.reset();
    EXPECT_FALSE(IsWindow(page));
}

// In the host's preferences window: the window's Apply and Reset follow what the page
// reports, Apply there stores the chosen entry, and the page goes with the window.
TEST_F(PrefsPage, InTheHostsPreferencesWindow) {
    start(settings_with(24, 1, current_file_time() - 2 * kHour));
    HWND window = open_in_host();
    ASSERT_TRUE(window);
    HWND apply = GetDlgItem(window, IDC_PREFS_APPLY), reset = GetDlgItem(window, IDC_PREFS_RESET);
    EXPECT_FALSE(IsWindowEnabled(apply));
    EXPECT_TRUE(IsWindowEnabled(reset));
    save_window_png(window, "prefs-page");
    // The intervals open in a list tall enough to read.
    opened_list list = open_combo_list(GetDlgItem(page, IDC_PP_INTERVAL), window, "prefs-page-interval-list");
    EXPECT_GE(list.items, kReadableListRows);
    EXPECT_GE(list.visible_rows, kReadableListRows);

    choose_interval(5);
    EXPECT_TRUE(IsWindowEnabled(apply));
    SendMessageW(apply, BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(apply));
    SendMessageW(reset, BM_CLICK, 0, 0);
    EXPECT_EQ(2, shown_index());
    EXPECT_TRUE(IsWindowEnabled(apply)) << "undecided consent differs from the stored one";
    SendMessageW(GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0);
    loop->run_for(200);
    EXPECT_FALSE(IsWindow(page));
    saved_settings saved = shut_down();
    EXPECT_EQ(168, saved.interval_hours);
    EXPECT_EQ(1, saved.consent);
}

namespace {

// What has the keyboard focus: "tree" for the preferences tree, else the control's text
// (or class name, for a control without text).
std::string focus_name(HWND window) {
    HWND focus = GetFocus();
    if (!focus) return "(none)";
    if (focus == GetDlgItem(window, IDC_PREFS_TREE)) return "tree";
    std::string text = window_text(focus);
    if (!text.empty()) return text;
    wchar_t name[64] = L"";
    GetClassNameW(focus, name, 64);
    return wide_to_utf8(name);
}

}  // namespace

// With the keyboard only, in the host's preferences window with the real pages: arrows
// in the tree open page after page and keep the focus in the tree (so the next arrow
// does not change the interval), and Tab goes from the tree through the page to OK and
// Cancel and back to the tree.
TEST_F(PrefsPage, KeyboardInTheHostsPreferencesWindow) {
    start(settings_with(24, 1, current_file_time() - 2 * kHour));
    HWND window = open_in_host();
    ASSERT_TRUE(window);
    HWND tree = GetDlgItem(window, IDC_PREFS_TREE);
    SetForegroundWindow(window);
    SetFocus(tree);
    loop->run_for(100);
    const struct {
        WORD key;
        const char* page;
    } steps[] = {{VK_UP, "Send To Device"},
                 {VK_DOWN, "Tendwell"},
                 {VK_DOWN, "Tendwell"},
                 {VK_UP, "Send To Device"},
                 {VK_DOWN, "Tendwell"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.page);
        press_key(step.key);
        loop->run_for(200);
        EXPECT_EQ("tree", focus_name(window));
        HWND selected_page = nullptr;
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child) && GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)
                selected_page = child;
        ASSERT_TRUE(selected_page);
        EXPECT_EQ(std::string(step.page) == "Tendwell", GetDlgItem(selected_page, IDC_PP_INTERVAL) != nullptr);
    }
    page = nullptr;
    for (HWND child = GetWindow(window, GW_CHILD); child && !page; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, IDC_PP_INTERVAL)) page = child;
    ASSERT_TRUE(page);
    EXPECT_EQ(2, shown_index()) << "each day, as stored: the arrows never reached the interval";

    // Tab from the tree: through the page, then the live buttons, then the tree again.
    std::vector<std::string> ring;
    for (int i = 0; i < 40 && (ring.empty() || ring.back() != "tree"); ++i) {
        press_key(VK_TAB);
        loop->run_for(80);
        ring.push_back(focus_name(window));
    }
    ASSERT_GE(ring.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{"Reset", "OK", "Cancel", "tree"}),
              std::vector<std::string>(ring.end() - 4, ring.end()))
        << ::testing::PrintToString(ring);
    EXPECT_NE(ring.end(), std::find(ring.begin(), ring.end(), "each day")) << "the interval box is in the ring";
    // The page's last control, the read-only list of what the statistics hold, lets Tab
    // go on: a multi-line box would keep it.
    ASSERT_GE(ring.size(), 5u);
    EXPECT_EQ(0u, ring[ring.size() - 5].rfind("== Hardware ==", 0)) << ring[ring.size() - 5];
}

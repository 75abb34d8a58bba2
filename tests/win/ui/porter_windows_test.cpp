// Send to Device's windows and commands as the host meets them: the real
// vel_porter.dll loaded by the reference host; its context-menu command object asked
// slot by slot, the destination dialog shown by "Select..." and driven through its
// controls, the preferences page created in a test window and edited through its
// controls, what they stored read back from the configuration the host saves.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/api/contextmenu.h"
#include "frame/api/exceptions.h"
#include "frame/api/preferences_page_win.h"
#include "frame/service_impl.h"
#include "porter/destination_dialog_ids.h"
#include "porter/prefs_page_ids.h"
#include "test_support.h"
#include "update_dialog_harness.h"

namespace {

constexpr guid kDefault = guid::parse("{9AEDBAC1-D218-4004-9F92-E220C5B1B375}");
constexpr guid kSelect = guid::parse("{AFB58E16-9163-4608-AD3C-EA5C0CBF1572}");
constexpr guid kPage = guid::parse("{37323C13-E4AE-488E-89D6-2119E6E72C4A}");
constexpr char kDefaultPattern[] = "Z:\\Music\\%artist%\\%album%\\%title%.$ext(%_path%)";

// The settings by name, as stored: GUID and payload bytes.
const std::map<std::string, guid> kVariables = {
    {"device_paths", guid::parse("{FC6ED904-B302-497D-92AF-30589284C8AA}")},
    {"tag_sources", guid::parse("{F9B375D2-8215-4375-B2FF-B5D430C18325}")},
    {"last_destination", guid::parse("{2852E9AF-6CE6-4D3A-BF13-CF43BECBE42B}")},
    {"process_destinations", guid::parse("{CF808743-F946-4CA1-A21C-905932051F6E}")},
    {"process_command_path", guid::parse("{A90EB7FF-A359-48DE-9A82-22C092937B39}")},
    {"process_command", guid::parse("{D78AA3D0-DFB7-410B-BD62-C3FF43B4F529}")},
    {"process_subcommand", guid::parse("{F4C78434-0FF2-4DA5-A8A3-DFE8B40BE8B6}")},
    {"encoder_command_line", guid::parse("{C11B3918-9DF9-46C8-805B-6D565BA6A90E}")},
    {"prompt_conversion", guid::parse("{CE853B12-8F4B-44E0-A694-35785ABF7600}")},
    {"copy_cover_art", guid::parse("{4F30D1CF-153B-41ED-98B8-87A50B2B3E27}")},
    {"cover_filename", guid::parse("{FFA2A41F-62E7-4329-A3AC-37797F995890}")},
};

using bytes = std::vector<uint8_t>;

bytes guid_bytes(const guid& g) {
    bytes out(16);
    std::memcpy(out.data(), &g, 16);  // the GUID memory layout of the stream
    return out;
}

bytes stream_of(const std::map<std::string, std::string>& values) {
    bytes out;
    for (const auto& [name, payload] : values) {
        bytes id = guid_bytes(kVariables.at(name));
        out.insert(out.end(), id.begin(), id.end());
        uint32_t size = static_cast<uint32_t>(payload.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
        out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
}

std::map<std::string, std::string> values_of(const bytes& stream) {
    std::map<std::string, std::string> values;
    for (size_t at = 0; at + 20 <= stream.size();) {
        uint32_t size =
            stream[at + 16] | stream[at + 17] << 8 | stream[at + 18] << 16 | uint32_t(stream[at + 19]) << 24;
        for (const auto& [name, id] : kVariables)
            if (bytes(stream.begin() + at, stream.begin() + at + 16) == guid_bytes(id))
                values[name].assign(stream.begin() + at + 20, stream.begin() + at + 20 + size);
        at += 20 + size;
    }
    return values;
}

std::string int_payload(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string guid_payload(const guid& g) { return std::string(reinterpret_cast<const char*>(&g), 16); }

// A track the host's list can carry; the commands only look at the list's length.
class test_track : public metadb_handle {
public:
    explicit test_track(std::string path) : m_path(std::move(path)) {}
    const char* get_path() override { return m_path.c_str(); }
    uint32_t get_subsong_index() override { return 0; }
    bool get_info(file_info&) override { return false; }
    void format_title(titleformat_hook*, string_sink& out, const service_ptr_t<titleformat_object>&,
                      titleformat_text_filter*) override {
        out.set_string("");
    }

private:
    std::string m_path;
};

// Runs `act` on the modal "Send To Device" dialog as soon as it shows, from a timer of
// the dialog's own message loop.
std::function<void(HWND)> g_dialog_action;
int g_dialogs_seen = 0;
void CALLBACK drive_dialog(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = FindWindowW(L"#32770", L"Send To Device");
    if (!dialog) return;
    KillTimer(nullptr, timer);
    ++g_dialogs_seen;
    auto act = std::move(g_dialog_action);
    g_dialog_action = nullptr;
    if (act)
        act(dialog);
    else
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

// A picture of the window for the documentation, when the test run keeps pictures.
void picture(HWND window, const std::string& name) {
    if (!std::getenv("VL_TEST_WORK")) return;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    save_window_png(window, name);
}

std::vector<std::string> combo_items(HWND combo) {
    std::vector<std::string> items;
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring text(static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(wcslen(text.c_str()));
        items.push_back(wide_to_utf8(text));
    }
    return items;
}

class PorterWindows : public ::testing::Test {
protected:
    void start(const std::map<std::string, std::string>& stored = {},
               std::vector<std::wstring> components = {L"vel_porter.dll"}) {
        copy_components(scratch.sub(L"components"), components);
        CreateDirectoryW(scratch.sub(L"profile").c_str(), nullptr);
        CreateDirectoryW(scratch.sub(L"profile\\configuration").c_str(), nullptr);
        if (!stored.empty()) write_file(cfg_path(), stream_of(stored));
        h = std::make_unique<host>(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
        h->start();
        for (auto& item : h->registry().all_of<contextmenu_item>()) {
            string_sink_std path;
            item->get_item_default_path(0, path);
            if (path.str() == "Send to Device") commands = item;
        }
        ASSERT_TRUE(commands);
    }
    std::wstring cfg_path() { return scratch.sub(L"profile\\configuration\\vel_porter.dll.cfg"); }
    // The component's services must be released before the host unloads it.
    std::map<std::string, std::string> stored_after_shutdown() {
        commands.reset();
        h->shutdown();
        return values_of(read_file(cfg_path()));
    }
    // Runs command `index` on an empty selection (the menu never offers that, but
    // the run is the same up to the copy, which then has nothing to do); `act` drives
    // the destination dialog. Answers how many dialogs came up.
    int run_command(unsigned index, std::function<void(HWND)> act = nullptr) {
        g_dialogs_seen = 0;
        g_dialog_action = std::move(act);
        UINT_PTR timer = SetTimer(nullptr, 0, 50, drive_dialog);
        metadb_handle_list_impl none;
        try {
            commands->context_command(index, none, guid{});
        } catch (const std::exception&) {
            // The host's naming services may be missing; the steps tested here come first.
        }
        KillTimer(nullptr, timer);
        return g_dialogs_seen;
    }

    void TearDown() override { commands.reset(); }

    HWND open_page(HWND parent) {
        service_ptr_t<preferences_page> page;
        for (auto& p : h->registry().all_of<preferences_page>())
            if (p->get_guid() == kPage) page = p;
        return page ? page->create(parent) : nullptr;
    }

    scratch_folder scratch;
    std::unique_ptr<host> h;
    service_ptr_t<contextmenu_item> commands;
};

TEST_F(PorterWindows, CommandObjectAnswersEverySlot) {
    start();
    EXPECT_EQ(2u, commands->get_num_items());
    EXPECT_TRUE(commands.query<contextmenu_item>());
    const struct {
        guid id;
        const char* name;
        const char* description;
    } expected[] = {{kDefault, "Default", "Easy copy to device"},
                    {kSelect, "Select...", "Easy copy to device.  Optionally allows export of m3u"}};
    metadb_handle_list_impl none, one;
    auto track = service_new<metadb_handle, test_track>("file://C:\\a.flac");
    one.add_item(track.get_ptr());
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].id, commands->get_item_guid(i));
        string_sink_std name, path, description, display, text;
        commands->get_item_name(i, name);
        commands->get_item_default_path(i, path);
        EXPECT_EQ(expected[i].name, name.str());
        EXPECT_EQ("Send to Device", path.str());
        EXPECT_TRUE(commands->get_item_description(i, description));
        EXPECT_EQ(expected[i].description, description.str());
        EXPECT_EQ(2u, commands->get_item_code(i));
        EXPECT_TRUE(commands->item_is_mappable_shortcut(i));
        unsigned flags = 7;
        EXPECT_FALSE(commands->item_get_display_data(i, none, display, flags, guid{}));
        EXPECT_TRUE(commands->item_get_display_data(i, one, display, flags, guid{}));
        EXPECT_EQ(expected[i].name, display.str());
        EXPECT_EQ(0u, flags);
        EXPECT_TRUE(commands->context_get_display(i, none, text, flags, guid{}));
        EXPECT_EQ(expected[i].name, text.str());

        service_ptr_t<contextmenu_item_node> node = commands->instantiate_item(i, one, guid{});
        ASSERT_TRUE(node);
        EXPECT_EQ(contextmenu_item_node::type_command, node->get_type());
        EXPECT_EQ(0u, node->get_children_count());
        EXPECT_FALSE(node->get_child(0));
        EXPECT_EQ(guid{}, node->get_guid());
        string_sink_std node_name, node_description;
        EXPECT_TRUE(node->get_display_data(node_name, flags, one, guid{}));
        EXPECT_EQ(expected[i].name, node_name.str());
        EXPECT_TRUE(node->get_description(node_description));
        EXPECT_EQ(expected[i].description, node_description.str());
        EXPECT_TRUE(node->is_mappable_shortcut());
    }
    // Any other index: the null GUID, no name written, no description.
    EXPECT_EQ(guid{}, commands->get_item_guid(2));
    string_sink_std untouched("kept");
    commands->get_item_name(2, untouched);
    EXPECT_EQ("kept", untouched.str());
    EXPECT_FALSE(commands->get_item_description(2, untouched));

    // A sub-command GUID runs nothing: no dialog comes up (one would be cancelled).
    g_dialogs_seen = 0;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, drive_dialog);
    commands->item_execute_simple(1, kSelect, one, guid{});
    pump_for(300);
    KillTimer(nullptr, timer);
    EXPECT_EQ(0, g_dialogs_seen);
    // The null sub-command runs the command: its dialog shows (and is cancelled).
    timer = SetTimer(nullptr, 0, 50, drive_dialog);
    commands->item_execute_simple(1, guid{}, one, guid{});
    KillTimer(nullptr, timer);
    EXPECT_EQ(1, g_dialogs_seen);
}

TEST_F(PorterWindows, DestinationDialogListsSortedLinesAndRemembersTheChoice) {
    start({{"device_paths", "Z:\\b\\%title%\r\nZ:\\a\\%title%\r\n"}});
    std::vector<std::string> items;
    std::string selected;
    bool export_checked = true;
    // First opening: nothing remembered, so list item 0 (the empty line sorts first).
    run_command(1, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, IDC_SD_DESTINATION);
        items = combo_items(combo);
        selected = window_text(combo);
        export_checked = IsDlgButtonChecked(dialog, IDC_SD_EXPORT) == BST_CHECKED;
        EXPECT_TRUE(GetFocus() == combo || GetParent(GetFocus()) == combo) << "the box (or its edit) has the focus";
        picture(dialog, "destination-dialog");
        SetWindowTextW(combo, L"Y:\\typed\\%title%");
        SendDlgItemMessageW(dialog, IDC_SD_EXPORT, BM_CLICK, 0, 0);
        SendDlgItemMessageW(dialog, IDOK, BM_CLICK, 0, 0);
    });
    EXPECT_EQ((std::vector<std::string>{"", "Z:\\a\\%title%", "Z:\\b\\%title%"}), items);
    EXPECT_EQ("", selected);
    EXPECT_FALSE(export_checked);
    // OK went on into the run with the typed destination.
    EXPECT_TRUE(has_line(h->console().lines(), "Send to Device: Y:\\typed\\%title%"));

    // Second opening: the typed text is an extra item, selected; the box starts
    // unchecked again. Cancel ends the run before any console line.
    size_t lines_before = h->console().lines().size();
    EXPECT_EQ(1, run_command(1, [&](HWND dialog) {
                  HWND combo = GetDlgItem(dialog, IDC_SD_DESTINATION);
                  items = combo_items(combo);
                  selected = window_text(combo);
                  export_checked = IsDlgButtonChecked(dialog, IDC_SD_EXPORT) == BST_CHECKED;
                  SendDlgItemMessageW(dialog, IDCANCEL, BM_CLICK, 0, 0);
              }));
    EXPECT_EQ((std::vector<std::string>{"", "Y:\\typed\\%title%", "Z:\\a\\%title%", "Z:\\b\\%title%"}), items);
    EXPECT_EQ("Y:\\typed\\%title%", selected);
    EXPECT_FALSE(export_checked);
    EXPECT_EQ(lines_before, h->console().lines().size());

    auto stored = stored_after_shutdown();
    EXPECT_EQ("Y:\\typed\\%title%", stored["last_destination"]);
    EXPECT_EQ("Z:\\b\\%title%\r\nZ:\\a\\%title%\r\n", stored["device_paths"]) << "never added to the lines";
}

// The saved paths open in a list tall enough to read them all.
TEST_F(PorterWindows, DestinationDialogListOpensTallEnoughToRead) {
    start({{"device_paths",
            "Z:\\Music\\%artist%\\%album%\\%title%\r\nY:\\%title%\r\nX:\\Books\\%album%\\%title%\r\n"
            "W:\\Podcasts\\%title%\r\nV:\\Phone\\Music\\%artist% - %title%"}});
    opened_list list;
    EXPECT_EQ(1, run_command(1, [&](HWND dialog) {
                  list = open_combo_list(GetDlgItem(dialog, IDC_SD_DESTINATION), dialog, "destination-dialog-list");
                  SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
              }));
    EXPECT_EQ(5, list.items);
    EXPECT_GE(list.visible_rows, std::min(list.items, kReadableListRows));
}

TEST_F(PorterWindows, DestinationDialogSelectsTheLineThatBeginsWithTheRememberedText) {
    start({{"device_paths", "Z:\\Music\\%title%\r\nZ:\\Other"}, {"last_destination", "Z:\\Mu"}});
    std::vector<std::string> items;
    std::string selected;
    run_command(1, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, IDC_SD_DESTINATION);
        items = combo_items(combo);
        selected = window_text(combo);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 1), 0);  // a notification, not the button: ignored
        SendMessageW(dialog, WM_CLOSE, 0, 0);                      // closed without OK
    });
    EXPECT_EQ((std::vector<std::string>{"Z:\\Music\\%title%", "Z:\\Other"}), items);
    EXPECT_EQ("Z:\\Music\\%title%", selected);
    EXPECT_FALSE(has_line_starting(h->console().lines(), "Send to Device: "));
    EXPECT_EQ("Z:\\Mu", stored_after_shutdown()["last_destination"]);
}

TEST_F(PorterWindows, DefaultRunsWithLineZeroInStoredOrderWithoutTheDialog) {
    const struct {
        const char* device_paths;
        const char* line;
    } cases[] = {
        {"Z:\\zeta\\%title%\r\nZ:\\alpha\\%title%", "Send to Device: Z:\\zeta\\%title%"},
        {"\r\nZ:\\b", "Send to Device: "},  // an empty first line is an empty pattern
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device_paths);
        start({{"device_paths", c.device_paths}});
        EXPECT_EQ(0, run_command(0));
        EXPECT_TRUE(has_line(h->console().lines(), c.line));
        EXPECT_EQ("", stored_after_shutdown()["last_destination"]);
        h.reset();
    }
}

// A top-level window standing in for the host's preferences window.
HWND create_parent_window() {
    static const wchar_t kClass[] = L"porter page test parent";
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    cls.lpszClassName = kClass;
    RegisterClassW(&cls);
    return CreateWindowExW(WS_EX_CONTROLPARENT, kClass, L"Preferences", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 40, 40,
                           700, 600, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Runs messages as a preferences window does: its dialog keys first.
void pump(HWND top, DWORD ms) { pump_for(ms, dialog_keys(top)); }

void press(HWND top, WORD key, bool control) {
    press_key(key, control);
    pump(top, 150);
}

TEST_F(PorterWindows, PreferencesPageShowsAndStoresEverySetting) {
    start();
    service_ptr_t<preferences_page> page;
    for (auto& p : h->registry().all_of<preferences_page>())
        if (p->get_guid() == kPage) page = p;
    ASSERT_TRUE(page);
    EXPECT_STREQ("Send To Device", page->get_name());
    EXPECT_EQ(preferences_branches::tools, page->get_parent_guid());
    EXPECT_FALSE(page->reset_query());
    auto v2 = page.query<preferences_page_v2>();
    ASSERT_TRUE(v2);
    string_sink_std help;
    EXPECT_TRUE(v2->get_help_url(help));
    EXPECT_EQ("/index.php/Vellora", help.str().substr(help.str().find("/index.php")));
    EXPECT_EQ(std::string::npos, help.str().find("//index.php"));

    HWND parent = create_parent_window();
    HWND window = page->create(parent);
    ASSERT_TRUE(window);
    EXPECT_EQ(parent, GetParent(window));
    auto item = [&](int id) { return GetDlgItem(window, id); };

    // A fresh installation.
    EXPECT_EQ(kDefaultPattern, window_text(item(IDC_PP_DEVICE_PATHS)));
    EXPECT_EQ("\"c:\\program files\\Vellora\\lame.exe\" --vbr-new -V 5", window_text(item(IDC_PP_ENCODER_COMMAND)));
    EXPECT_EQ("cover.jpg", window_text(item(IDC_PP_COVER_FILENAME)));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(window, IDC_PP_PROMPT_CONVERSION));
    for (int id : {IDC_PP_TAG_SOURCES, IDC_PP_PROCESS, IDC_PP_COPY_COVER_ART})
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(window, id)) << id;
    HWND combo = item(IDC_PP_PROCESS_COMMAND);
    EXPECT_FALSE(IsWindowEnabled(combo));
    EXPECT_EQ("", window_text(combo));
    // The catalogue: an empty first item, then every command, sorted: the host's playlist
    // export and this component's own two.
    EXPECT_EQ((std::vector<std::string>{"", "Playlist/Export as M3U8...", "Send to Device/Default",
                                        "Send to Device/Select..."}),
              combo_items(combo));

    picture(window, "prefs-page");

    // Each check box writes its variable; "Process destination files with:" enables the box.
    for (int id : {IDC_PP_TAG_SOURCES, IDC_PP_PROCESS, IDC_PP_PROMPT_CONVERSION, IDC_PP_COPY_COVER_ART})
        SendMessageW(item(id), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(combo));
    // The commands open in a list tall enough to read.
    opened_list list = open_combo_list(combo, window, "prefs-page-command-list");
    EXPECT_EQ(4, list.items);
    EXPECT_GE(list.visible_rows, std::min(list.items, kReadableListRows));
    // Choosing a command stores its path and GUIDs.
    LRESULT select = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(L"Send to Device/Select..."));
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_PP_PROCESS_COMMAND, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    SetWindowTextW(item(IDC_PP_COVER_FILENAME), L"folder.jpg");
    SetWindowTextW(item(IDC_PP_ENCODER_COMMAND), L"lame.exe -V 2");

    // Enter adds no line to the device paths; Ctrl+Enter does.
    SetForegroundWindow(parent);
    SetFocus(item(IDC_PP_DEVICE_PATHS));
    const int end = GetWindowTextLengthW(item(IDC_PP_DEVICE_PATHS));
    SendMessageW(item(IDC_PP_DEVICE_PATHS), EM_SETSEL, static_cast<WPARAM>(end), end);
    press(parent, VK_RETURN, false);
    EXPECT_EQ(kDefaultPattern, window_text(item(IDC_PP_DEVICE_PATHS)));
    press(parent, VK_RETURN, true);
    press(parent, 'Y', false);
    EXPECT_EQ(std::string(kDefaultPattern) + "\r\ny", window_text(item(IDC_PP_DEVICE_PATHS)));

    // Unchecking processing disables the box but keeps the chosen command.
    SendMessageW(item(IDC_PP_PROCESS), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(combo));
    DestroyWindow(parent);
    page.reset();
    v2.reset();

    auto stored = stored_after_shutdown();
    EXPECT_EQ(int_payload(1), stored["tag_sources"]);
    EXPECT_EQ(int_payload(0), stored["process_destinations"]);
    EXPECT_EQ(int_payload(0), stored["prompt_conversion"]);
    EXPECT_EQ(int_payload(1), stored["copy_cover_art"]);
    EXPECT_EQ("Send to Device/Select...", stored["process_command_path"]);
    EXPECT_EQ(guid_payload(kSelect), stored["process_command"]);
    EXPECT_EQ(guid_payload(guid{}), stored["process_subcommand"]);
    EXPECT_EQ("folder.jpg", stored["cover_filename"]);
    EXPECT_EQ("lame.exe -V 2", stored["encoder_command_line"]);
    EXPECT_EQ(std::string(kDefaultPattern) + "\r\ny", stored["device_paths"]);
}

TEST_F(PorterWindows, PreferencesPageEmptyCommandClearsTheChoice) {
    start({{"process_destinations", int_payload(1)},
           {"process_command_path", "Send to Device/Default"},
           {"process_command", guid_payload(kDefault)},
           {"process_subcommand", guid_payload(kSelect)}});
    service_ptr_t<preferences_page> page;
    for (auto& p : h->registry().all_of<preferences_page>())
        if (p->get_guid() == kPage) page = p;
    ASSERT_TRUE(page);
    HWND parent = create_parent_window();
    HWND window = page->create(parent);
    HWND combo = GetDlgItem(window, IDC_PP_PROCESS_COMMAND);
    EXPECT_TRUE(IsWindowEnabled(combo));
    EXPECT_EQ("Send to Device/Default", window_text(combo));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_PP_PROCESS_COMMAND, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    DestroyWindow(parent);
    page.reset();
    auto stored = stored_after_shutdown();
    EXPECT_EQ("", stored["process_command_path"]);
    EXPECT_EQ(guid_payload(guid{}), stored["process_command"]);
    EXPECT_EQ(guid_payload(guid{}), stored["process_subcommand"]);
}

TEST_F(PorterWindows, PreferencesPageOffersOtherComponentsCommandsAndKeepsLongPathsWhole) {
    start({}, {L"vel_porter.dll", L"vel_menu_probe.dll"});
    const std::string long_path = "Menu probe/" + std::string(1100, 'x');
    HWND parent = create_parent_window();
    HWND window = open_page(parent);
    ASSERT_TRUE(window);
    HWND combo = GetDlgItem(window, IDC_PP_PROCESS_COMMAND);
    EXPECT_EQ((std::vector<std::string>{"", "Menu probe/Print", long_path, "Playlist/Export as M3U8...",
                                        "Send to Device/Default", "Send to Device/Select..."}),
              combo_items(combo));
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_PP_PROCESS_COMMAND, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    DestroyWindow(parent);

    // Opened again, the page finds the stored path among the items.
    parent = create_parent_window();
    window = open_page(parent);
    EXPECT_EQ(2, SendDlgItemMessageW(window, IDC_PP_PROCESS_COMMAND, CB_GETCURSEL, 0, 0));
    DestroyWindow(parent);

    auto stored = stored_after_shutdown();
    EXPECT_EQ(long_path, stored["process_command_path"]);
    EXPECT_EQ(guid_payload(guid::parse("{5E0C1B7A-3F42-4D8E-9A61-2B7C9D4E8F11}")), stored["process_command"]);
    EXPECT_EQ(guid_payload(guid{}), stored["process_subcommand"]);
}

}  // namespace

namespace {

// The buttons the preferences window was told were pressed (WM_COMMAND, BN_CLICKED).
LRESULT CALLBACK record_buttons(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR pressed) {
    if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED)
        reinterpret_cast<std::vector<int>*>(pressed)->push_back(LOWORD(wparam));
    return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

// In the host's preferences window, the device-paths box (multi-line, Enter does not
// break the line) leaves Enter to the window's default button and Escape to Cancel;
// Ctrl+Enter still breaks the line there.
TEST_F(PorterWindows, EnterAndEscapeInTheDevicePathsBoxPressTheWindowsButtons) {
    start();
    const struct {
        const char* what;
        WORD key;
        bool control;
        std::vector<int> pressed;
        bool window_stays;
        std::string text_after;  // when it stays
    } cases[] = {
        {"Enter", VK_RETURN, false, {IDOK}, false, ""},
        {"Escape", VK_ESCAPE, false, {IDCANCEL}, false, ""},
        {"Ctrl+Enter", VK_RETURN, true, {}, true, std::string(kDefaultPattern) + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        h->open_preferences("Send To Device");
        HWND window = h->preferences_window_handle();
        ASSERT_TRUE(window);
        HWND paths = nullptr;
        for (HWND child = GetWindow(window, GW_CHILD); child && !paths; child = GetWindow(child, GW_HWNDNEXT))
            paths = GetDlgItem(child, IDC_PP_DEVICE_PATHS);
        ASSERT_TRUE(paths);
        std::vector<int> pressed;
        SetWindowSubclass(window, &record_buttons, 1, reinterpret_cast<DWORD_PTR>(&pressed));
        SetForegroundWindow(window);
        SetFocus(paths);
        const int end = GetWindowTextLengthW(paths);
        SendMessageW(paths, EM_SETSEL, static_cast<WPARAM>(end), end);
        pump_for(100, host_dialog_keys(*h));
        press_key(c.key, c.control);
        pump_for(200, host_dialog_keys(*h));
        EXPECT_EQ(c.pressed, pressed);
        EXPECT_EQ(c.window_stays, h->preferences_window_handle() != nullptr);
        if (c.window_stays) {
            EXPECT_EQ(c.text_after, window_text(paths));
            RemoveWindowSubclass(window, &record_buttons, 1);
            SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
            pump_for(100, host_dialog_keys(*h));
        }
        ASSERT_EQ(nullptr, h->preferences_window_handle());
    }
    // Enter changed nothing; Ctrl+Enter added the line break, stored at once.
    EXPECT_EQ(std::string(kDefaultPattern) + "\r\n", stored_after_shutdown()["device_paths"]);
}

/*
 * Starts the update server as a Linux program through Wine and runs the host with the notifier's
 * settings written as a record stream, then reads those settings back after the host ends. Wine's
 * process handle does not follow a Linux program, so server start is detected by polling for a
 * file, and stopping it is another Linux command. dialog_host writes the configuration file before
 * the host is built and parses the same file in shut_down, after the host is destroyed. The other
 * helpers read list views, rich edit controls and combo boxes. Two classes use background threads
 * to drive popup menus and modal dialogs while the test thread is blocked in their loops.
 */
#include "update_dialog_harness.h"

#include <commctrl.h>
#include <richedit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "frame/byte_order.h"
#include "frame/utf16_win.h"
#include "tests/support/screenshot_win.h"
#include "tests/support/stream_bytes.h"
#include "upkeep/review/update_list_dialog_ids.h"

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    // An unset or empty variable throws with the variable's name, so a test fails at once instead
    // of using a bad path.
    if (!value || !*value) throw std::runtime_error(std::string("environment variable ") + name + " is not set");
    return value;
}

// A Linux path as Wine shows it: drive Z:.
std::wstring wine_path(const std::string& linux_path) {
    // For example "/tmp/w/a" becomes "Z:\tmp\w\a".
    std::wstring path = L"Z:" + utf8_to_wide(linux_path);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

// Runs a Linux program (Wine passes the arguments unchanged). Wine's handle of a
// Linux program does not follow it to its end, so callers wait for its output files.
void run_linux(const std::string& command_line) {
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    std::wstring command = utf8_to_wide(command_line);
    // CreateProcessW may write into its command line buffer, so it gets the writable string and
    // not a constant.
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start: " + command_line);
    // Waits at most 60 s and ignores the result, because the handle may not track the Linux
    // program.
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Identifiers of the notifier's setting records, written by stream_of and matched by settings_of.
const char kInterval[] = "{7EEE13A4-654B-4C14-AFE0-6CEC024839C1}";
const char kLastCheck[] = "{B45F74A9-A965-41E6-8E81-00B2119C095D}";
const char kHidden[] = "{1FB50F4F-1BD4-4F01-B065-D227F67FDA62}";
const char kConsent[] = "{89CFC434-E4FB-4707-93EC-E868D2F1614A}";
const char kNotice[] = "{8A44DBFF-F173-4C31-8136-92EA4C9CDFAA}";

// The hidden map is a 32-bit count, then for each entry the key and the value, each as a 32-bit
// length followed by its bytes. For example {"a": "1"} gives count 1, length 1, "a", length 1,
// "1".
std::vector<uint8_t> stream_of(const stored_settings& s) {
    using namespace stream_bytes;
    bytes map = u32(static_cast<uint32_t>(s.hidden.size()));
    for (const auto& [k, v] : s.hidden)
        map = cat({map, u32(static_cast<uint32_t>(k.size())), text(k), u32(static_cast<uint32_t>(v.size())), text(v)});
    // Each setting becomes one record, in the order notice flag, consent, hidden map, last check
    // time, interval.
    return cat({record(guid::parse(kNotice), {static_cast<uint8_t>(s.install_notice_off)}),
                record(guid::parse(kConsent), u32(static_cast<uint32_t>(s.consent))), record(guid::parse(kHidden), map),
                record(guid::parse(kLastCheck), u64(s.last_check)),
                record(guid::parse(kInterval), u32(static_cast<uint32_t>(s.interval_hours)))});
}

// Reads each record as a 16-byte identifier, a little-endian 32-bit payload size and the payload.
// Fields without a record keep the defaults of saved_settings.
saved_settings settings_of(const std::vector<uint8_t>& stream) {
    saved_settings out;
    size_t pos = 0;
    // The loop ends when a whole 20-byte header no longer fits, so a short tail is ignored.
    while (pos + 20 <= stream.size()) {
        guid id = guid::from_bytes(&stream[pos]);
        uint32_t size = le_load_u32(&stream[pos + 16]);
        const uint8_t* p = &stream[pos + 20];
        // A known identifier with an unexpected size leaves its field at the default.
        if (id == guid::parse(kInterval) && size == 4) out.interval_hours = static_cast<int32_t>(le_load_u32(p));
        if (id == guid::parse(kConsent) && size == 4) out.consent = static_cast<int32_t>(le_load_u32(p));
        if (id == guid::parse(kLastCheck) && size == 8) out.last_check = le_load_u64(p);
        if (id == guid::parse(kNotice) && size == 1) out.install_notice_off = p[0] != 0;
        if (id == guid::parse(kHidden)) {
            // at starts at 4, just past the entry count, and moves past each length prefix and its
            // bytes.
            uint32_t count = le_load_u32(p), at = 4;
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t n = le_load_u32(p + at);
                std::string key(reinterpret_cast<const char*>(p + at + 4), n);
                at += 4 + n;
                n = le_load_u32(p + at);
                out.hidden[key] = std::string(reinterpret_cast<const char*>(p + at + 4), n);
                at += 4 + n;
            }
        }
        // Every record is skipped by its size, so records with unknown identifiers are passed
        // over.
        pos += 20 + size;
    }
    return out;
}

}  // namespace

update_server_process::update_server_process(const std::string& catalogue_json) {
    // Gives every server in one test process its own folder; for example, process 412's second
    // server uses "server-412-1".
    static int counter = 0;
    const std::string server = env("VL_UPDATE_SERVER");
    const std::string work =
        env("VL_TEST_WORK") + "/server-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    // The parent is created first because CreateDirectoryW makes only the last level; an existing
    // folder makes the call fail harmlessly.
    CreateDirectoryW(wine_path(env("VL_TEST_WORK")).c_str(), nullptr);
    CreateDirectoryW(wine_path(work).c_str(), nullptr);
    // Process ids repeat between runs: files of an earlier run must not pass for new ones.
    const std::string started = work + "/server.started";
    for (const std::string& stale : {work + "/catalogue.db", started}) DeleteFileW(wine_path(stale).c_str());
    std::vector<uint8_t> json(catalogue_json.begin(), catalogue_json.end());
    write_file(wine_path(work + "/catalogue.json"), json);
    // The shell scripts' starter does the work. Wine cannot end a Linux program it
    // started, its handle does not follow the program to its end, and the program would
    // keep the test runner's output open: bash starts the server in the background with
    // its own output, bounded in time, and writes "PID PORT" once it listens.
    run_linux("/bin/bash -c \"source " + env("VL_UPDATE_SERVER_STARTER") + " && " + server + " catalogue import --db " +
              work + "/catalogue.db --from " + work + "/catalogue.json >/dev/null && " +
              "UPDATE_SERVER_TIME_LIMIT=900 update_server_start " + server + " " + work + "/server.log --db " + work +
              "/catalogue.db && echo $update_server_pid $update_server_port >" + started + ".part && mv " + started +
              ".part " + started + "\"");
    // Polls for up to 400 × 50 ms, about 20 s. The starter renames the ".part" file into place, so
    // the file appears only with its whole line.
    for (int i = 0; i < 400 && !file_exists(wine_path(started)); ++i) Sleep(50);
    if (!file_exists(wine_path(started))) throw std::runtime_error("the update server did not start (see its log)");
    std::vector<uint8_t> text = read_file(wine_path(started));
    const std::string line(text.begin(), text.end());
    // The line is "PID PORT", for example "4711 38211", which gives m_pid "4711" and m_port 38211.
    // stoul throws when no number follows the space.
    const size_t space = line.find(' ');
    m_pid = line.substr(0, space);
    m_port = static_cast<unsigned>(std::stoul(line.substr(space + 1)));
}

update_server_process::~update_server_process() {
    run_linux("/bin/sh -c \"kill " + m_pid + "\"");  // the shell's own kill: no procps needed
}

dialog_host::dialog_host(const update_server_process& server, const stored_settings& settings,
                         const std::function<void(const std::wstring& components)>& before_start) {
    // The components are copied first, so before_start can change or add files before the host
    // reads the folder.
    copy_components(m_scratch.sub(L"components"), {L"vel_upkeep.dll", L"vel_porter.dll", L"vel_probe.dll"});
    if (before_start) before_start(m_scratch.sub(L"components"));
    CreateDirectoryW(m_scratch.sub(L"profile").c_str(), nullptr);
    CreateDirectoryW(m_scratch.sub(L"profile\\configuration").c_str(), nullptr);
    // The settings file must exist before the host is built, because the notifier reads it when
    // the host starts.
    write_file(m_scratch.sub(L"profile\\configuration\\vel_upkeep.dll.cfg"), stream_of(settings));
    host_options options = test_host_options(m_scratch.sub(L"components"), m_scratch.sub(L"profile"));
    options.script_dialogs = true;
    // Requests for the catalogue's host name on port 80 go to the server's loopback port.
    options.http_mappings.push_back(L"updates.tendwell.test:80=127.0.0.1:" + std::to_wstring(server.port()));
    m_host = std::make_unique<host>(options);
    // The runner takes the host by reference, so it is built after the host and reset before it in
    // shut_down.
    m_script = std::make_unique<script_runner>(*m_host);
    m_host->start();
}

dialog_host::~dialog_host() {
    // After a call to shut_down, m_host is null, so the destructor does not shut down or read the
    // file a second time.
    if (m_host) shut_down();
}

HWND dialog_host::check_and_wait_for_dialog() {
    m_host->menu().execute_by_name("Check for updates...");
    // Pumps messages for up to 30 s; if no dialog opened, the function answers nullptr.
    pump_until([] { return find_update_list_dialog() != nullptr; }, 30000);
    return find_update_list_dialog();
}

saved_settings dialog_host::shut_down() {
    // The runner goes first because it refers to the host. Destroying the host saves the
    // configuration, and only then is the file read back.
    m_script.reset();
    m_host.reset();
    return settings_of(read_file(m_scratch.sub(L"profile\\configuration\\vel_upkeep.dll.cfg")));
}

// Only quotes and backslashes get a backslash; for example a"b\c becomes a\"b\\c. Control
// characters pass unchanged.
std::string json_string_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

HWND find_update_list_dialog() {
    HWND found = nullptr;
    // Walks only the current thread's top-level windows. A match needs the title, the standard
    // dialog class #32770 and a list child. Returning FALSE stops the walk at the first match.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t title[64] = L"", cls[64] = L"";
            GetWindowTextW(window, title, 64);
            GetClassNameW(window, cls, 64);
            if (std::wstring(title) == L"Tendwell" && std::wstring(cls) == L"#32770" &&
                GetDlgItem(window, IDC_UL_LIST)) {
                *reinterpret_cast<HWND*>(out) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string window_text(HWND window) {
    wchar_t text[1024] = L"";
    // Text beyond 1023 characters is cut off.
    GetWindowTextW(window, text, 1024);
    return wide_to_utf8(text);
}

std::vector<std::vector<std::string>> list_rows(HWND list) {
    std::vector<std::vector<std::string>> rows;
    // The column count comes from the header control, so hidden text beyond the visible columns is
    // not read. Each cell is cut at 511 characters.
    int columns = Header_GetItemCount(ListView_GetHeader(list));
    for (int row = 0, n = ListView_GetItemCount(list); row < n; ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < columns; ++column) {
            wchar_t text[512] = L"";
            ListView_GetItemText(list, row, column, text, 512);
            cells.push_back(wide_to_utf8(text));
        }
        rows.push_back(cells);
    }
    return rows;
}

int row_check_image(HWND list, int row) {
    // The state image index sits in bits 12 to 15 of the item state, so the shift gives a small
    // number such as 2 or 1.
    return static_cast<int>((ListView_GetItemState(list, row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12);
}

std::string rich_text(HWND view) {
    // 1200 is the UTF-16 code page, so n counts UTF-16 units. The buffer gets one more unit for
    // the terminator, and resizing to wcslen drops whatever the control did not fill.
    GETTEXTLENGTHEX length{GTL_DEFAULT, 1200};
    int n = static_cast<int>(SendMessageW(view, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    GETTEXTEX get{static_cast<DWORD>((n + 1) * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr, nullptr};
    SendMessageW(view, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(wcslen(text.c_str()));
    return wide_to_utf8(text);
}

bool rich_is_link(HWND view, long from, long to) {
    CHARRANGE range{from, to};
    // Selecting the range changes the control's selection as a side effect.
    SendMessageW(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // For a selection, CFM_LINK stays in the mask only when the whole range agrees, so both tests
    // together mean every character is a link.
    return (format.dwMask & CFM_LINK) && (format.dwEffects & CFE_LINK);
}

std::vector<std::string> rich_link_texts(HWND view) {
    const std::wstring text = utf8_to_wide(rich_text(view));
    std::vector<std::string> links;
    std::wstring run;
    // Checks one UTF-16 unit at a time, as the control counts. Consecutive linked units form one
    // run, and a unit that is not a link closes the current run.
    for (long i = 0; i < static_cast<long>(text.size()); ++i) {
        if (rich_is_link(view, i, i + 1)) {
            run += text[static_cast<size_t>(i)];
        } else if (!run.empty()) {
            links.push_back(wide_to_utf8(run));
            run.clear();
        }
    }
    // A link that reaches the end of the text has no following unit to close it, so it is added
    // here.
    if (!run.empty()) links.push_back(wide_to_utf8(run));
    return links;
}

// Answers -1 when no row is selected.
int selected_row(HWND list) { return ListView_GetNextItem(list, -1, LVNI_SELECTED); }

menu_keys::menu_keys(std::vector<WPARAM> keys) {
    // The thread owns its own copy of the keys. It looks for a popup menu window (class #32768)
    // every 25 ms, up to 400 times, and after the menu appears it waits 100 ms before posting the
    // keys 50 ms apart. Without a menu it gives up after about 10 s.
    m_thread.start(
        [keys = std::move(keys)] {
            for (int i = 0; i < 400; ++i) {
                HWND menu = FindWindowW(L"#32768", nullptr);
                if (menu && IsWindowVisible(menu)) {
                    Sleep(100);
                    for (WPARAM key : keys) {
                        PostMessageW(menu, WM_KEYDOWN, key, 0);
                        Sleep(50);
                    }
                    return;
                }
                Sleep(25);
            }
        },
        THREAD_PRIORITY_NORMAL, L"menu keys");
}

press_in_next_dialog::press_in_next_dialog(const wchar_t* caption, int button, HWND not_this,
                                           std::function<void(HWND)> look)
    : m_caption(caption), m_button(button), m_not_this(not_this), m_look(std::move(look)) {
    // The thread starts in the constructor body, after every member it reads has been initialised.
    m_thread.start([this] { run(); }, THREAD_PRIORITY_NORMAL, L"press in next dialog");
}

void press_in_next_dialog::run() {
    // Tries for up to 600 × 25 ms, about 15 s.
    for (int i = 0; i < 600; ++i) {
        HWND window = nullptr;
        // FindWindowExW goes on from the previous match, so every dialog with this caption is
        // looked at, not only the first.
        while ((window = FindWindowExW(nullptr, window, L"#32770", m_caption.c_str()))) {
            // not_this lets a caller skip a dialog that is already open and has the same caption;
            // hidden dialogs are skipped too.
            if (window != m_not_this && IsWindowVisible(window)) {
                // m_seen is set before look runs, so it names the dialog even when look throws.
                m_seen = window;
                Sleep(200);
                if (m_look) m_look(window);
                // A posted WM_COMMAND with BN_CLICKED and the button's handle is what a click
                // sends. It is handled inside the dialog's modal loop on its own thread.
                PostMessageW(window, WM_COMMAND, MAKEWPARAM(m_button, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(window, m_button)));
                return;
            }
        }
        Sleep(25);
    }
}

std::string save_window_png(HWND window, const std::string& name) {
    // The window as it is on the screen (the test display has no other windows over it).
    RECT area;
    GetWindowRect(window, &area);
    return save_area_png(area, name);
}

std::string save_area_png(const RECT& area, const std::string& name) {
    // base is a Linux path for the converter, and wine_path turns it into the form the bitmap
    // writer opens.
    const std::string base = env("VL_TEST_WORK") + "/" + name;
    if (!save_screen_bmp(wine_path(base + ".bmp"), area, 24)) throw std::runtime_error("cannot save " + base + ".bmp");
    run_linux("/usr/bin/convert " + base + ".bmp " + base + ".png");
    // Waits up to 200 × 50 ms for the converter's output, then answers the PNG path either way.
    for (int i = 0; i < 200 && !file_exists(wine_path(base + ".png")); ++i) Sleep(50);
    return base + ".png";
}

opened_list open_combo_list(HWND combo, HWND window, const std::string& picture) {
    opened_list out;
    // The list is opened by message, not by input, and closed again by the last step in every
    // case.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    // Measures only a list that is actually shown; otherwise the counts stay 0.
    if (GetComboBoxInfo(combo, &info) && info.hwndList && IsWindowVisible(info.hwndList)) {
        GetWindowRect(info.hwndList, &out.screen_area);
        RECT client;
        GetClientRect(info.hwndList, &client);
        const int row = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
        // Integer division counts only whole rows; for example a 130-pixel client with 16-pixel
        // items gives 8. An item height of 0 gives 0 rows.
        out.visible_rows = row > 0 ? (client.bottom - client.top) / row : 0;
        out.items = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        // The picture is taken only when VL_TEST_WORK is set, because save_area_png would throw
        // without it.
        if (!picture.empty() && std::getenv("VL_TEST_WORK")) {
            // Both windows are redrawn at once so the screen holds their current look; the
            // captured area is the union of the dialog and the list below it.
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            RedrawWindow(info.hwndList, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
            RECT area;
            GetWindowRect(window, &area);
            UnionRect(&area, &area, &out.screen_area);
            save_area_png(area, picture);
        }
    }
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    return out;
}

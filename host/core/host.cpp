#include "host.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>

#include "button_press.h"
#include "frame/api/componentversion.h"
#include "frame/api/initquit.h"
#include "frame/utf16_win.h"
#include "host/shared/shared_host.h"
#include "host_version.h"
#include "screen_picture.h"
#include "track_commands.h"
#include "track_file_dialogs.h"
#include "track_files.h"

namespace {

constexpr UINT_PTR kWaitTimer = 1;
constexpr UINT_PTR kConsoleWaitTimer = 2;
constexpr UINT_PTR kCommandPressTimer = 3;
// A press during a context command is tried this often, this far apart, while the
// window it names has not come up yet.
constexpr UINT kCommandPressIntervalMs = 100;
constexpr unsigned kCommandPressAttempts = 100;
// How long shutdown lets aborted transfers wind down before unloading.
constexpr DWORD kTransferWindDownMs = 5000;

std::wstring executable_folder() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

std::wstring without_trailing_separator(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

std::wstring full_path(const std::wstring& path) {
    wchar_t buffer[MAX_PATH * 2];
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, buffer, nullptr);
    return n > 0 && n < MAX_PATH * 2 ? std::wstring(buffer, n) : path;
}

std::wstring default_profile_folder(bool portable) {
    if (portable) return executable_folder() + L"\\profile";
    wchar_t appdata[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appdata) == S_OK)
        return std::wstring(appdata) + L"\\Vellora reference host";
    return executable_folder() + L"\\profile";
}

void create_folder_tree(const std::wstring& folder) {
    int result = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS && result != ERROR_FILE_EXISTS)
        throw exception_win32(static_cast<DWORD>(result));
}

// One console line for a text that may hold line breaks.
std::string one_line(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// The answer a scripted message box gives when no answer is queued: its first button.
int first_button(UINT type) {
    switch (type & 0xF) {
    case MB_OKCANCEL: return IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}

const char* button_name(int id) {
    switch (id) {
    case IDOK: return "ok";
    case IDCANCEL: return "cancel";
    case IDYES: return "yes";
    case IDNO: return "no";
    default: return "other";
    }
}

struct titled_window {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK find_titled_window(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<titled_window*>(context);
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    if (!IsWindowVisible(window) || search->title != text) return TRUE;
    search->found = window;
    return FALSE;
}

// The visible top-level window of this thread titled `title`, or nullptr.
HWND thread_window_titled(const std::wstring& title) {
    titled_window search{title};
    EnumThreadWindows(GetCurrentThreadId(), &find_titled_window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

host::host(host_options options) : m_options(std::move(options)) {
    m_profile_folder = without_trailing_separator(full_path(
        m_options.profile_folder.empty() ? default_profile_folder(m_options.portable) : m_options.profile_folder));
    m_components_folder = without_trailing_separator(full_path(
        m_options.components_folder.empty() ? executable_folder() + L"\\components" : m_options.components_folder));
    m_answers.assign(m_options.answers.begin(), m_options.answers.end());
}

host::~host() {
    shutdown();
    if (m_options.script_dialogs) {
        shared_set_message_box_hook(nullptr, nullptr);
        shared_set_shell_execute_hook(nullptr, nullptr);
    }
    m_console.set_listener(nullptr);
    m_callbacks.set_wake(nullptr);
}

void host::register_host_services() {
    std::vector<http_host_mapping> mappings;
    for (const std::wstring& text : m_options.http_mappings) {
        http_host_mapping mapping;
        if (parse_http_host_mapping(text, mapping)) mappings.push_back(mapping);
    }
    http_timeouts timeouts;
    if (m_options.http_timeout_ms) timeouts = http_timeouts::all(m_options.http_timeout_ms);
    m_http = std::make_unique<service_impl_single_t<http_client_impl>>(std::move(mappings), timeouts);

    m_registry.add_instance(console_receiver::class_guid, &m_console);
    m_registry.add_instance(main_thread_callback_manager::class_guid, &m_callbacks);
    m_registry.add_instance(modeless_dialog_manager::class_guid, &m_dialogs);
    m_registry.add_instance(host_version_text::class_guid, &m_version_text);
    m_registry.add_instance(http_client::class_guid, m_http.get());
    m_registry.add_instance(filesystem::class_guid, &m_local_files);
    m_registry.add_instance(library_manager::class_guid, &m_library);
    m_registry.add_instance(playlist_manager::class_guid, &m_playlists);
    m_registry.add_instance(titleformat_compiler::class_guid, &m_titleformat);
    m_save_asker = std::make_unique<save_file_asker>(
        m_options.script_dialogs,
        std::deque<std::wstring>(m_options.save_as_answers.begin(), m_options.save_as_answers.end()),
        [this](const std::string& line) { m_console.print(line); });
    m_playlist_export = std::make_unique<service_impl_single_t<playlist_export_command>>(
        *m_save_asker, [this] { return main_window_handle(); },
        [this](const std::string& line) { m_console.print(line); });
    m_registry.add_instance(contextmenu_item::class_guid, m_playlist_export.get());
    register_track_services();
    register_host_version_records(m_registry);
}

void host::register_track_services() {
    m_registry.add_instance(metadb::class_guid, &m_metadb);
    m_registry.add_instance(tag_writer::class_guid, &m_tag_writer);
    m_registry.add_instance(input_entry::class_guid, &m_wav_input);
    m_registry.add_instance(input_entry::class_guid, &m_flac_input);
    m_registry.add_instance(input_entry::class_guid, &m_mp3_input);
    m_registry.add_instance(pcm_converter::class_guid, &m_pcm_converter);
}

void host::install_dialog_hooks() {
    shared_set_message_box_hook(
        [](void* context, HWND, const char* text, const char* caption, UINT type) {
            auto* self = static_cast<host*>(context);
            int answer = first_button(type);
            if (!self->m_answers.empty()) {
                answer = self->m_answers.front();
                self->m_answers.pop_front();
            }
            char kind[16];
            std::snprintf(kind, sizeof kind, "0x%X", type);
            self->m_console.print("[message box] " + std::string(caption) + " | " + kind + " | " + one_line(text) +
                                  " -> " + button_name(answer));
            return answer;
        },
        this);
    shared_set_shell_execute_hook(
        [](void* context, HWND, const char* verb, const char* file, const char* parameters, const char*, int show) {
            auto* self = static_cast<host*>(context);
            self->m_console.print("[shell] " + std::string(verb ? verb : "(default)") + " | " + (file ? file : "") +
                                  " | " + (parameters ? parameters : "") + " | " + std::to_string(show));
            return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
        },
        this);
}

void host::start() {
    if (m_started) return;
    m_started = true;
    create_folder_tree(m_profile_folder);
    shared_set_crash_report_folder(wide_to_utf8(m_profile_folder + L"\\crash reports").c_str());
    SetUnhandledExceptionFilter(uExceptFilterProc);
    m_console.open_log(m_profile_folder + L"\\vlhost.log");
    m_console.set_echo_to_stdout(m_options.echo_to_stdout);
    if (m_options.script_dialogs) install_dialog_hooks();

    m_api = std::make_unique<host_api_impl>(m_registry, "file://" + wide_to_utf8(m_profile_folder) + "\\",
                                            m_options.portable, m_options.skip_startup);
    register_host_services();

    main_window::events events;
    events.on_command = [this](UINT id) {
        if (id == main_window::command_exit) quit(0);
        if (id == main_window::command_preferences) open_preferences("");
        if (id == main_window::command_list_components)
            for (const std::string& line : component_list()) m_console.print(line);
        if (id == main_window::command_add_files) {
            std::vector<std::string> files = ask_for_track_files(m_window->handle());
            if (!files.empty()) add_tracks(files, true);
        }
        if (id == main_window::command_add_folder) {
            std::string folder = ask_for_track_folder(m_window->handle());
            if (!folder.empty()) add_tracks({folder}, true);
        }
        if (id >= host_menu::first_command_id) m_menu.execute(id);
    };
    events.on_close = [this] { quit(0); };
    events.on_timer = [this](UINT_PTR id) {
        if (id == kWaitTimer) {
            KillTimer(m_window->handle(), kWaitTimer);
            run_next_action();
        } else if (id == kCommandPressTimer) {
            press_during_command();
        } else if (id == kConsoleWaitTimer) {
            KillTimer(m_window->handle(), kConsoleWaitTimer);
            m_console.print("Timed out waiting for console text: " + m_waiting_for);
            m_waiting_for.clear();
            m_waiting = false;
            quit(3);
        }
    };
    events.on_wake = [this] {
        run_main_thread_callbacks();
        if (!m_waiting_for.empty() && console_has_text_after_cursor(m_waiting_for)) {
            KillTimer(m_window->handle(), kConsoleWaitTimer);
            m_waiting_for.clear();
            m_waiting = false;
            run_next_action();
        }
    };
    events.on_menu_popup = [this](HMENU popup) { m_menu.refresh(popup); };
    m_window = std::make_unique<main_window>(std::move(events), m_options.show_window);
    main_window* window = m_window.get();
    m_console.set_listener([this, window](const std::string& line) {
        window->append_line(line);
        if (m_waiting) window->wake();
    });
    m_callbacks.set_wake([window] { window->wake(); });
    m_api->set_main_window(m_window->handle());
    m_view =
        std::make_unique<playlist_view>(m_window->handle(), m_media, [this](POINT at) { show_selection_menu(at); });
    m_window->attach_playlist_view(m_view.get());

    m_console.print("Vellora reference host " VLHOST_VERSION ", profile " + wide_to_utf8(m_profile_folder));
    load_media();
    m_configuration = std::make_unique<config_store>(m_profile_folder + L"\\configuration");
    m_loader = std::make_unique<component_loader>(*m_api, m_registry, *m_configuration, m_console);
    m_loader->load_folder(m_components_folder);
    m_console.print("Components loaded: " + std::to_string(m_loader->components().size()));
    m_menu.build(m_window->menu_bar(), m_window->help_popup(), m_registry);
    DrawMenuBar(m_window->handle());
    call_hooks(true);
}

void host::load_media() {
    m_media.load(m_profile_folder, [this](const std::string& line) { m_console.print(line); });
    if (m_media.found_any_file())
        m_console.print("Library items: " + std::to_string(m_media.library_items().size()) +
                        "; playlists: " + std::to_string(m_media.playlists().size()));
    refresh_playlist_view();
}

void host::refresh_playlist_view() {
    if (m_view) m_view->refresh();
}

bool host::add_tracks(const std::vector<std::string>& paths, bool interactive) {
    auto claims = decodable_file_test(m_registry);
    std::vector<std::string> files;
    std::string error;
    bool ok = true;
    for (const std::string& path : paths) ok = ok && track_files_of(path, claims, files, error);
    if (ok && files.empty()) {
        m_console.print("No tracks to add in " + (paths.empty() ? std::string() : paths[0]));
        return true;
    }
    ok = ok && m_media.add_to_active_playlist(files, error);
    if (!ok) {
        const std::string line = "Could not add tracks: " + error;
        m_console.print(line);
        if (interactive) uMessageBox(main_window_handle(), line.c_str(), "Add tracks", MB_OK | MB_ICONERROR);
        return false;
    }
    const host_playlist& playlist = m_media.playlists()[m_media.active_playlist()];
    m_console.print("Playlist " + playlist.name + ": added " + std::to_string(files.size()) + " track(s)");
    refresh_playlist_view();
    return true;
}

context_menu host::selection_menu() {
    metadb_handle_list_impl selection;
    m_media.get_selection(m_media.active_playlist(), selection);
    return build_context_menu(m_registry, selection, [this](const std::string& line) { m_console.print(line); });
}

void host::show_selection_menu(POINT at) {
    context_menu menu = selection_menu();
    show_context_menu(menu, main_window_handle(), at, [this](const std::string& line) { m_console.print(line); });
}

void host::call_hooks(bool starting) {
    for (auto& hook : m_registry.all_of<initquit>()) {
        try {
            if (starting)
                hook->on_init();
            else
                hook->on_quit();
        } catch (const std::exception& e) {
            m_console.print(std::string(starting ? "A start hook failed: " : "A stop hook failed: ") + e.what());
        } catch (...) {
            m_console.print(starting ? "A start hook failed: Unknown exception"
                                     : "A stop hook failed: Unknown exception");
        }
    }
}

size_t host::run_main_thread_callbacks() {
    return m_callbacks.run_pending([this](const std::string& message) { m_console.print(message); });
}

int host::run() {
    start();
    m_pending_actions.assign(m_options.actions.begin(), m_options.actions.end());
    run_next_action();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (m_dialogs.pre_translate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    shutdown();
    return m_exit_code;
}

bool host::console_has_text_after_cursor(const std::string& text) {
    std::vector<std::string> lines = m_console.lines();
    for (size_t i = m_console_cursor; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos) {
            m_console_cursor = i + 1;
            return true;
        }
    }
    return false;
}

void host::run_next_action() {
    // A modal loop inside an action (a context command's dialog) must not start the next.
    if (m_running_actions) return;
    m_running_actions = true;
    struct done_running {
        bool& flag;
        ~done_running() { flag = false; }
    } running{m_running_actions};
    auto failed = [this] {
        if (m_exit_code == 0) m_exit_code = kScriptedActionFailedExitCode;
    };
    while (!m_pending_actions.empty() && m_waiting_for.empty()) {
        host_action action = m_pending_actions.front();
        m_pending_actions.pop_front();
        switch (action.kind) {
        case host_action::list_components:
            for (const std::string& line : component_list()) m_console.print(line);
            break;
        case host_action::run_menu:
            if (!m_menu.execute_by_name(action.text)) m_console.print("No main-menu command named " + action.text);
            break;
        case host_action::show_menu: {
            std::string text;
            uint32_t flags = 0;
            if (!m_menu.display_of(action.text, text, flags))
                m_console.print("Menu: " + action.text + " (hidden or missing)");
            else
                m_console.print("Menu: " + text +
                                ((flags & mainmenu_commands::flag_disabled) ? " [disabled]" : " [enabled]"));
            break;
        }
        case host_action::wait_console:
            if (console_has_text_after_cursor(action.text)) break;
            m_waiting_for = action.text;
            m_waiting = true;
            SetTimer(m_window->handle(), kConsoleWaitTimer, action.milliseconds, nullptr);
            return;
        case host_action::wait_ms: SetTimer(m_window->handle(), kWaitTimer, action.milliseconds, nullptr); return;
        case host_action::press_button:
            if (press_window_control(utf8_to_wide(action.text), utf8_to_wide(action.button)))
                m_console.print("Pressed: " + action.text + " | " + action.button);
            else
                m_console.print("No enabled button " + action.button + " in a window " + action.text);
            break;
        case host_action::save_screenshot:
            if (!save_screenshot(action)) m_console.print("No window " + action.text + " for a screenshot");
            break;
        case host_action::open_preferences: open_preferences(action.text); break;
        case host_action::playlist_add:
            if (!run_playlist_add(action.text)) failed();
            break;
        case host_action::select_tracks:
            if (!run_select(action)) failed();
            break;
        case host_action::run_context:
            if (!run_context(action.text)) failed();
            break;
        case host_action::quit: quit(m_exit_code); return;
        }
    }
}

bool host::run_playlist_add(const std::string& path) {
    // Relative to the folder the host was started in, as a shell user means it.
    wchar_t full[MAX_PATH * 4];
    DWORD n = GetFullPathNameW(utf8_to_wide(path).c_str(), MAX_PATH * 4, full, nullptr);
    return add_tracks({n > 0 && n < MAX_PATH * 4 ? wide_to_utf8(std::wstring(full, n)) : path}, false);
}

bool host::run_select(const host_action& action) {
    const size_t active = m_media.active_playlist();
    if (active >= m_media.playlists().size()) {
        m_console.print("--select " + action.text + ": there is no playlist");
        return false;
    }
    const host_playlist& playlist = m_media.playlists()[active];
    const size_t count = playlist.items.size();
    size_t first = action.first ? action.first - 1 : 0;
    size_t last = action.first ? action.last - 1 : count - 1;
    if (count == 0 || last >= count) {
        m_console.print("--select " + action.text + ": the playlist " + playlist.name + " has " +
                        std::to_string(count) + " track(s)");
        return false;
    }
    m_media.select_range(active, first, last);
    refresh_playlist_view();
    m_console.print("Selected tracks " + std::to_string(first + 1) + " to " + std::to_string(last + 1) + " of " +
                    playlist.name);
    return true;
}

bool host::run_context(const std::string& path) {
    // The presses (and screenshots) right after the command are for the windows it
    // opens: they are done from a timer while the command runs its modal loop.
    while (!m_pending_actions.empty() && (m_pending_actions.front().kind == host_action::press_button ||
                                          m_pending_actions.front().kind == host_action::save_screenshot)) {
        m_command_presses.push_back(m_pending_actions.front());
        m_pending_actions.pop_front();
    }
    m_press_attempts = 0;
    if (!m_command_presses.empty()) SetTimer(m_window->handle(), kCommandPressTimer, kCommandPressIntervalMs, nullptr);
    context_menu menu = selection_menu();
    bool ok = run_context_command_by_path(menu, path, main_window_handle(),
                                          [this](const std::string& line) { m_console.print(line); });
    KillTimer(m_window->handle(), kCommandPressTimer);
    // What the command did not need is pressed afterwards, as usual.
    while (!m_command_presses.empty()) {
        m_pending_actions.push_front(m_command_presses.back());
        m_command_presses.pop_back();
    }
    return ok;
}

void host::press_during_command() {
    if (m_command_presses.empty()) return;
    const host_action& action = m_command_presses.front();
    const bool picture = action.kind == host_action::save_screenshot;
    if (picture ? save_screenshot(action)
                : press_window_control(utf8_to_wide(action.text), utf8_to_wide(action.button))) {
        if (!picture) m_console.print("Pressed: " + action.text + " | " + action.button);
    } else if (++m_press_attempts < kCommandPressAttempts) {
        return;
    } else {
        m_console.print(picture ? "No window " + action.text + " for a screenshot"
                                : "No enabled button " + action.button + " in a window " + action.text);
    }
    m_command_presses.pop_front();
    m_press_attempts = 0;
}

bool host::save_screenshot(const host_action& action) {
    HWND window = thread_window_titled(utf8_to_wide(action.text));
    if (!window) return false;
    if (!save_window_bmp(window, utf8_to_wide(action.button))) {
        m_console.print("Could not save the screenshot " + action.button);
        return true;  // the window was there: trying again would not help
    }
    m_console.print("Screenshot: " + action.text + " | " + action.button);
    return true;
}

void host::open_preferences(const std::string& page_name) {
    if (m_preferences) {
        ShowWindow(m_preferences->handle(), SW_SHOW);
        SetForegroundWindow(m_preferences->handle());
        if (!page_name.empty()) m_preferences->select_page(page_name);
        return;
    }
    preferences_window::context context;
    context.pages = m_registry.all_of<preferences_page>();
    context.page_name = page_name;
    context.fallback_node = m_last_preferences_node;
    context.report = [this](const std::string& line) { m_console.print(line); };
    context.on_created = [this](HWND window) { m_dialogs.add(window); };
    context.on_destroyed = [this](HWND window, const guid& selected) {
        m_dialogs.remove(window);
        m_last_preferences_node = selected;
        m_preferences = nullptr;
    };
    try {
        m_preferences = preferences_window::open(std::move(context), main_window_handle());
    } catch (const std::exception& e) {
        m_console.print(std::string("Could not open the preferences window: ") + e.what());
    }
}

void host::quit(int exit_code) {
    m_exit_code = exit_code;
    m_pending_actions.clear();
    PostQuitMessage(exit_code);
}

void host::shutdown() {
    if (!m_started || m_shut_down) return;
    m_shut_down = true;
    // Closed as the user would, without applying, while its pages' components run.
    if (m_preferences) m_preferences->close();
    call_hooks(false);
    // Stopped components abort their transfers; let them end while the components can
    // still report it.
    for (DWORD waited = 0; m_http->transfers_in_flight() > 0 && waited < kTransferWindDownMs; waited += 20) Sleep(20);
    close_component_windows();
    m_menu.clear();
    if (m_window) m_window->attach_playlist_view(nullptr);
    m_view.reset();
    m_callbacks.close();
    m_loader->unload_all();
    m_console.print("Configuration saved; components unloaded.");
}

namespace {

struct component_windows {
    std::vector<HMODULE> modules;
    std::vector<HWND> windows;
};

BOOL CALLBACK collect_component_window(HWND window, LPARAM context) {
    auto* found = reinterpret_cast<component_windows*>(context);
    auto owner = reinterpret_cast<HMODULE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    for (HMODULE module : found->modules)
        if (owner == module) found->windows.push_back(window);
    return TRUE;
}

}  // namespace

void host::close_component_windows() {
    component_windows found;
    for (const auto& component : m_loader->components()) found.modules.push_back(component->module.get());
    EnumThreadWindows(GetCurrentThreadId(), &collect_component_window, reinterpret_cast<LPARAM>(&found));
    for (HWND window : found.windows)
        if (IsWindow(window)) DestroyWindow(window);
}

std::vector<std::string> host::component_list() {
    std::vector<std::string> lines;
    string_sink_std name, version, file;
    for (auto& record : m_registry.all_of<componentversion>()) {
        record->get_component_name(name);
        record->get_component_version(version);
        record->get_file_name(file);
        lines.push_back("Component: " + name.str() + " " + version.str() + " (" + file.str() + ")");
    }
    return lines;
}

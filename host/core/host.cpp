/*
 * Runs the host's life. The constructor settles the profile and components folders, and start
 * builds the profile folder, the log, the API object, the main window, the media, the
 * configuration and the components, then calls the start hooks. run pumps messages until quit, and
 * shutdown takes the pieces down so that nothing that can still call a component outlives its
 * module. Window events reach the host through lambdas set in create_main_window. Console lines go
 * to the window and can wake the main thread for a script driver, and shutdown acts only once and
 * only after start.
 */
#include "host.h"

#include <windows.h>
#include <shlobj.h>

#include "component_loader.h"
#include "config_store.h"
#include "context_menu.h"
#include "frame/api/componentversion.h"
#include "frame/api/initquit.h"
#include "frame/utf16_win.h"
#include "host/shared/shared_host.h"
#include "host_api_impl.h"
#include "host_menu.h"
#include "host_services.h"
#include "host_version.h"
#include "main_window.h"
#include "playlist_view.h"
#include "preferences_window.h"
#include "track_commands.h"
#include "track_file_dialogs.h"
#include "track_files.h"

namespace {

// How long shutdown lets aborted transfers wind down before unloading.
constexpr DWORD kTransferWindDownMs = 5000;

// The executable's own path, cut at its last slash or backslash: C:\app\host.exe gives C:\app.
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

// Resolves a relative path against the current directory; when the call fails or the result does
// not fit the buffer, the path comes back unchanged.
std::wstring full_path(const std::wstring& path) {
    wchar_t buffer[MAX_PATH * 2];
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, buffer, nullptr);
    return n > 0 && n < MAX_PATH * 2 ? std::wstring(buffer, n) : path;
}

// A portable run keeps its profile beside the executable; otherwise it lives under the user's
// application-data folder, falling back to beside the executable when that folder cannot be found.
std::wstring default_profile_folder(bool portable) {
    if (portable) return executable_folder() + L"\\profile";
    wchar_t appdata[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appdata) == S_OK)
        return std::wstring(appdata) + L"\\Vellora reference host";
    return executable_folder() + L"\\profile";
}

// Creates every missing level of the folder; a folder that already exists is not an error, and any
// other result throws with its code.
void create_folder_tree(const std::wstring& folder) {
    int result = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS && result != ERROR_FILE_EXISTS)
        throw exception_win32(static_cast<DWORD>(result));
}

// What collect_component_window receives through its LPARAM: the component modules to look for,
// and the windows found that belong to them.
struct component_windows {
    std::vector<HMODULE> modules;
    std::vector<HWND> windows;
};

// Called for each top-level window of the thread; a window counts as a component's when its
// instance handle is one of the modules. Returning TRUE keeps the enumeration going.
BOOL CALLBACK collect_component_window(HWND window, LPARAM context) {
    auto* found = reinterpret_cast<component_windows*>(context);
    auto owner = reinterpret_cast<HMODULE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    for (HMODULE module : found->modules)
        if (owner == module) found->windows.push_back(window);
    return TRUE;
}

}  // namespace

// The services get a callback for the main window that answers nullptr until create_main_window
// has run. Empty options fall back to the default folders, and both folders are made absolute and
// lose their trailing separators.
host::host(host_options options)
    : m_options(std::move(options)),
      m_services(std::make_unique<host_services>(m_options, [this] { return main_window_handle(); })),
      m_menu(std::make_unique<host_menu>()) {
    m_profile_folder = without_trailing_separator(full_path(
        m_options.profile_folder.empty() ? default_profile_folder(m_options.portable) : m_options.profile_folder));
    m_components_folder = without_trailing_separator(full_path(
        m_options.components_folder.empty() ? executable_folder() + L"\\components" : m_options.components_folder));
}

// Shutdown runs first while the listeners still work. The console listener and the wake callback
// are then detached because they capture this host and the main window, which are destroyed before
// m_services.
host::~host() {
    shutdown();
    m_services->console().set_listener(nullptr);
    m_services->callbacks().set_wake(nullptr);
}

host_console_impl& host::console() { return m_services->console(); }
service_registry& host::registry() { return m_services->registry(); }
host_api& host::api() { return *m_api; }
track_database& host::tracks() { return m_services->tracks(); }
const media_collection& host::media() const { return m_services->media(); }
media_collection& host::media() { return m_services->media(); }
HWND host::main_window_handle() const { return m_window ? m_window->handle() : nullptr; }
HWND host::preferences_window_handle() const { return m_preferences ? m_preferences->handle() : nullptr; }

void host::print(const std::string& line) { m_services->console().print(line); }

// The order matters: the profile folder must exist before the crash folder and the log are set,
// the API needs the profile path, the main window hands its handle to the API, and the loader
// needs the API, the registry and the configuration.
void host::start() {
    if (m_started) return;
    m_started = true;
    create_folder_tree(m_profile_folder);
    shared_set_crash_report_folder(wide_to_utf8(m_profile_folder + L"\\crash reports").c_str());
    SetUnhandledExceptionFilter(uExceptFilterProc);
    host_console_impl& console = m_services->console();
    console.open_log(m_profile_folder + L"\\vlhost.log");
    console.set_echo_to_stdout(m_options.echo_to_stdout);

    m_api = std::make_unique<host_api_impl>(registry(), "file://" + wide_to_utf8(m_profile_folder) + "\\",
                                            m_options.portable, m_options.skip_startup);
    create_main_window();

    print("Vellora reference host " VLHOST_VERSION ", profile " + wide_to_utf8(m_profile_folder));
    load_media();
    m_configuration = std::make_unique<config_store>(m_profile_folder + L"\\configuration");
    m_loader = std::make_unique<component_loader>(*m_api, registry(), *m_configuration,
                                                  [this](const std::string& line) { print(line); });
    m_loader->load_folder(m_components_folder);
    print("Components loaded: " + std::to_string(m_loader->components().size()));
    // The component entries go into the menu bar and the Help popup, and the bar is redrawn so
    // that they show.
    m_menu->build(m_window->menu_bar(), m_window->help_popup(), registry());
    DrawMenuBar(m_window->handle());
    // Start hooks run last, once every component is loaded and its menu entries exist.
    call_hooks(true);
}

void host::create_main_window() {
    main_window::events events;
    events.on_command = [this](UINT id) { on_command(id); };
    events.on_close = [this] { quit(0); };
    events.on_timer = [this](UINT_PTR id) {
        if (m_driver.on_timer) m_driver.on_timer(id);
    };
    // A wake first drains the queued main-thread callbacks, so the driver's on_wake always sees
    // them done.
    events.on_wake = [this] {
        run_main_thread_callbacks();
        if (m_driver.on_wake) m_driver.on_wake();
    };
    events.on_menu_popup = [this](HMENU popup) { m_menu->refresh(popup); };
    m_window = std::make_unique<main_window>(std::move(events), m_options.show_window);
    main_window* window = m_window.get();
    // Each console line is appended to the window, and it also wakes the main thread when a driver
    // asked for that. The raw window pointer is captured here, which is why the destructor
    // detaches this listener.
    m_services->console().set_listener([this, window](const std::string& line) {
        window->append_line(line);
        if (m_wake_on_console) window->wake();
    });
    m_services->callbacks().set_wake([window] { window->wake(); });
    m_api->set_main_window(m_window->handle());
    // The view's menu request shows the selection menu at the screen point it passes.
    m_view =
        std::make_unique<playlist_view>(m_window->handle(), media(), [this](POINT at) { show_selection_menu(at); });
    m_window->attach_playlist_view(m_view.get());
}

// The checks are independent of one another, and identifiers from host_menu::first_command_id up
// belong to the component entries that host_menu built.
void host::on_command(UINT id) {
    if (id == main_window::command_exit) quit(0);
    if (id == main_window::command_preferences) open_preferences("");
    if (id == main_window::command_list_components)
        for (const std::string& line : component_list()) print(line);
    if (id == main_window::command_add_files) {
        std::vector<std::string> files = ask_for_track_files(m_window->handle());
        // Nothing is added when the dialog answers no files.
        if (!files.empty()) add_tracks(files, true);
    }
    if (id == main_window::command_add_folder) {
        std::string folder = ask_for_track_folder(m_window->handle());
        if (!folder.empty()) add_tracks({folder}, true);
    }
    if (id >= host_menu::first_command_id) m_menu->execute(id);
}

// The counts are printed only when the profile held at least one media file; the view is refreshed
// either way.
void host::load_media() {
    media().load(m_profile_folder, [this](const std::string& line) { print(line); });
    if (media().found_any_file())
        print("Library items: " + std::to_string(media().library_items().size()) +
              "; playlists: " + std::to_string(media().playlists().size()));
    refresh_playlist_view();
}

void host::refresh_playlist_view() {
    if (m_view) m_view->refresh();
}

// Every failure inside goes through `shown`, which prints it and, for an interactive call, also
// shows it in a message box.
bool host::add_tracks(const std::vector<std::string>& paths, bool interactive) {
    auto shown = [&](const std::string& line) {
        print(line);
        if (interactive) uMessageBox(main_window_handle(), line.c_str(), "Add tracks", MB_OK | MB_ICONERROR);
    };
    return guarded_call(shown, "Could not add tracks", [&] {
        auto claims = decodable_file_test(registry());
        std::vector<std::string> files;
        // Each path, folders included, is expanded into files with the decoding test built from
        // the registry, and all of them are appended to `files`.
        for (const std::string& path : paths) track_files_of(path, claims, files);
        // Finding no files is not a failure: a line is printed and the call still answers true.
        // The line names only the first path, or none when `paths` is empty.
        if (files.empty()) {
            print("No tracks to add in " + (paths.empty() ? std::string() : paths[0]));
            return;
        }
        media().add_to_active_playlist(files);
        // The files went to the active playlist, so its name is the one that is reported.
        const host_playlist& playlist = media().playlists()[media().active_playlist()];
        print("Playlist " + playlist.name + ": added " + std::to_string(files.size()) + " track(s)");
        refresh_playlist_view();
    });
}

context_menu host::selection_menu() {
    metadb_handle_list_impl selection;
    media().get_selection(media().active_playlist(), selection);
    // The menu is built over a copy of the active playlist's current selection, and the builder's
    // messages are printed.
    return build_context_menu(registry(), selection, [this](const std::string& line) { print(line); });
}

void host::show_selection_menu(POINT at) {
    context_menu menu = selection_menu();
    show_context_menu(menu, main_window_handle(), at, [this](const std::string& line) { print(line); });
}

// Each hook runs under its own guard, so a throwing hook is printed and the rest still run in the
// registry's order.
void host::call_hooks(bool starting) {
    for (auto& hook : registry().all_of<initquit>()) {
        guarded_call([this](const std::string& line) { print(line); },
                     starting ? "A start hook failed" : "A stop hook failed",
                     [&] {
                         if (starting)
                             hook->on_init();
                         else
                             hook->on_quit();
                     });
    }
}

size_t host::run_main_thread_callbacks() {
    return m_services->callbacks().run_pending([this](const std::string& line) { print(line); });
}

// Messages that the dialog list handles are not translated or dispatched again. GetMessageW
// answers 0 on WM_QUIT and -1 on error, and both end the loop before shutdown.
int host::run() {
    start();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (m_services->dialogs().pre_translate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    shutdown();
    return m_exit_code;
}

// Only one preferences window exists at a time; a second request shows it and brings it forward,
// and it changes the page only when a name is given.
void host::open_preferences(const std::string& page_name) {
    if (m_preferences) {
        ShowWindow(m_preferences->handle(), SW_SHOW);
        SetForegroundWindow(m_preferences->handle());
        if (!page_name.empty()) m_preferences->select_page(page_name);
        return;
    }
    preferences_window::context context;
    context.pages = registry().all_of<preferences_page>();
    context.page_name = page_name;
    context.fallback_node = m_last_preferences_node;
    const report_line report = [this](const std::string& line) { print(line); };
    context.report = report;
    context.on_created = [this](HWND window) { m_services->dialogs().add(window); };
    // When the window is destroyed, its selected node is kept for the next opening and the pointer
    // is cleared, since the window deletes itself.
    context.on_destroyed = [this](HWND window, const guid& selected) {
        m_services->dialogs().remove(window);
        m_last_preferences_node = selected;
        m_preferences = nullptr;
    };
    // When opening throws, m_preferences stays null and the failure is printed.
    guarded_call(report, "Could not open the preferences window",
                 [&] { m_preferences = preferences_window::open(std::move(context), main_window_handle()); });
}

// Only posts WM_QUIT; the driver hears of it first, and run() returns once the loop ends and
// shutdown has run.
void host::quit(int exit_code) {
    m_exit_code = exit_code;
    if (m_driver.on_quit) m_driver.on_quit(exit_code);
    PostQuitMessage(exit_code);
}

// Order matters: the preferences window closes while its components are loaded, the stop hooks
// run, transfers get time to end, and component windows are destroyed. Only then are the menu, the
// view and the callback queue released and the modules unloaded.
void host::shutdown() {
    if (!m_started || m_shut_down) return;
    m_shut_down = true;
    // Closed as the user would, without applying, while its pages' components run.
    if (m_preferences) m_preferences->close();
    // The wait after the hooks polls every 20 ms and ends as soon as no transfer is in flight,
    // after at most kTransferWindDownMs, which is 250 polls at 5000 ms.
    call_hooks(false);
    // Stopped components abort their transfers; let them end while the components can
    // still report it.
    for (DWORD waited = 0; m_services->http().transfers_in_flight() > 0 && waited < kTransferWindDownMs; waited += 20)
        Sleep(20);
    close_component_windows();
    m_menu->clear();
    if (m_window) m_window->attach_playlist_view(nullptr);
    m_view.reset();
    m_services->callbacks().close();
    // Unloading comes after every window, menu entry and queued callback that could call into a
    // component is gone.
    m_loader->unload_all();
    print("Configuration saved; components unloaded.");
}

// Collects the loaded components' module handles, then destroys each top-level window of this
// thread that one of them owns. IsWindow skips a window that went down together with an earlier
// one.
void host::close_component_windows() {
    component_windows found;
    for (const auto& component : m_loader->components()) found.modules.push_back(component->module.get());
    EnumThreadWindows(GetCurrentThreadId(), &collect_component_window, reinterpret_cast<LPARAM>(&found));
    for (HWND window : found.windows)
        if (IsWindow(window)) DestroyWindow(window);
}

// Gives one line per componentversion record, in the registry's order, reusing the same three
// sinks for every record.
std::vector<std::string> host::component_list() {
    std::vector<std::string> lines;
    string_sink_std name, version, file;
    for (auto& record : registry().all_of<componentversion>()) {
        record->get_component_name(name);
        record->get_component_version(version);
        record->get_file_name(file);
        lines.push_back("Component: " + name.str() + " " + version.str() + " (" + file.str() + ")");
    }
    return lines;
}

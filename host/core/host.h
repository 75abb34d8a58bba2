// The reference host starting and stopping: prepares the profile, the main window and
// the host services, loads the components, builds their menu entries and calls their
// start hooks; runs the message loop; at the end calls the stop hooks, saves every
// component's configuration and unloads them. What a person does in its windows, and
// what a script does (script_runner.h), goes through its public operations.
// Main thread only, unless stated otherwise.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/api/guid.h"
#include "host_options.h"

class component_loader;
class config_store;
class context_menu;
class host_api;
class host_api_impl;
class host_console_impl;
class host_menu;
class host_services;
class main_window;
class media_collection;
class playlist_view;
class preferences_window;
class service_registry;
class track_database;

class host {
public:
    // What the host tells the one driver that runs it besides the user (the script
    // runner), on the main thread.
    struct driver_events {
        std::function<void(UINT_PTR timer_id)> on_timer;  // a timer the driver set on the main window
        std::function<void()> on_wake;                    // the main thread woke up; the queued callbacks have run
        std::function<void(int exit_code)> on_quit;       // quit() was called
    };

    explicit host(host_options options);
    ~host();
    host(const host&) = delete;
    host& operator=(const host&) = delete;

    // Prepares the profile, the main window and the host services, loads the
    // components, builds their menu entries and calls their start hooks. Component
    // failures are console lines, never exceptions; a profile that cannot be created
    // throws. Does nothing the second time.
    void start();
    // Starts when not started yet, runs the message loop until the host quits, then
    // shuts down. Answers the exit code given to quit().
    int run();
    // Ends the message loop; run() answers `exit_code`.
    void quit(int exit_code);
    // Calls the stop hooks, lets running transfers end, closes the components' windows,
    // saves configuration, reports services uninitialised and unloads the components.
    // Does nothing the second time.
    void shutdown();
    // Runs the main-thread callbacks queued so far (the message loop does this too).
    size_t run_main_thread_callbacks();

    void set_driver(driver_events events) { m_driver = std::move(events); }
    // Whether every console line wakes the main thread (driver_events::on_wake). Any thread.
    void wake_on_console_lines(bool on) { m_wake_on_console = on; }

    // Opens the preferences window, or brings the open one forward, on the page named
    // `page_name`. A name that no page has is a console line; a window opened without
    // a name (or with one no page has) shows the node chosen last, else the first.
    void open_preferences(const std::string& page_name);
    // The open preferences window, or nullptr.
    HWND preferences_window_handle() const;

    // The console lines of the component list: one per version record.
    std::vector<std::string> component_list();

    const host_options& options() const { return m_options; }
    host_console_impl& console();
    service_registry& registry();
    host_api& api();
    host_menu& menu() { return *m_menu; }
    const component_loader& loader() const { return *m_loader; }
    const std::wstring& profile_folder() const { return m_profile_folder; }
    track_database& tracks();
    // The library and playlists read from the profile folder at start, with what the
    // playlist view and the scripted actions changed since.
    const media_collection& media() const;
    media_collection& media();

    // Adds files (and the tracks in folders, see track_files.h) to the active playlist
    // and shows them. A failure is a console line and, when `interactive`, a message
    // box; answers false then.
    bool add_tracks(const std::vector<std::string>& paths, bool interactive);
    // The context menu of the active playlist's selection now.
    context_menu selection_menu();
    // Shows the selection's context menu at the screen point `at` and runs the choice.
    void show_selection_menu(POINT at);
    // Shows the playlists and the active playlist as the media collection holds them.
    void refresh_playlist_view();
    HWND main_window_handle() const;

private:
    void create_main_window();
    void on_command(UINT id);
    // Reads the library and the playlists from the profile folder.
    void load_media();
    void call_hooks(bool starting);
    // Destroys the top-level windows that components left open, while they can still
    // handle their last messages.
    void close_component_windows();
    // Writes a console line.
    void print(const std::string& line);

    host_options m_options;
    std::wstring m_profile_folder;
    std::wstring m_components_folder;
    // First, so that it goes last: everything below uses the services.
    std::unique_ptr<host_services> m_services;
    std::unique_ptr<host_api_impl> m_api;
    std::unique_ptr<config_store> m_configuration;
    std::unique_ptr<component_loader> m_loader;
    std::unique_ptr<main_window> m_window;
    std::unique_ptr<playlist_view> m_view;
    std::unique_ptr<host_menu> m_menu;
    preferences_window* m_preferences = nullptr;  // deletes itself with its window
    guid m_last_preferences_node;

    driver_events m_driver;
    std::atomic<bool> m_wake_on_console{false};
    int m_exit_code = 0;
    bool m_started = false;
    bool m_shut_down = false;
};

// The reference host: loads the components of a folder, offers them the host
// services, shows the main window and runs the message loop, starts and stops the
// components' hooks and saves every component's configuration at the end.
// Main thread only, unless stated otherwise.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "component_loader.h"
#include "config_store.h"
#include "context_menu.h"
#include "frame/service_factory.h"
#include "host_api_impl.h"
#include "host_console.h"
#include "host_http.h"
#include "host_menu.h"
#include "host_options.h"
#include "host_ui_services.h"
#include "local_filesystem.h"
#include "main_window.h"
#include "media_collection.h"
#include "media_input.h"
#include "media_services.h"
#include "playlist_export_command.h"
#include "playlist_view.h"
#include "preferences_window.h"
#include "save_file_dialog.h"
#include "service_registry.h"
#include "titleformat_service.h"
#include "track_database.h"
#include "track_services.h"

class host {
public:
    explicit host(host_options options);
    ~host();
    host(const host&) = delete;
    host& operator=(const host&) = delete;

    // Prepares the profile, the main window and the host services, loads the
    // components, builds their menu entries and calls their start hooks. Component
    // failures are console lines, never exceptions; a profile that cannot be created
    // throws.
    void start();
    // Runs the command-line actions and the message loop until the host quits; then
    // shuts down. Answers the process exit code (3 when a wait timed out).
    int run();
    // Calls the stop hooks, lets running transfers end, closes the components' windows,
    // saves configuration, reports
    // services uninitialised and unloads the components. Does nothing the second time.
    void shutdown();
    // Runs the main-thread callbacks queued so far (the message loop does this too).
    size_t run_main_thread_callbacks();
    // Opens the preferences window, or brings the open one forward, on the page named
    // `page_name`. A name that no page has is a console line; a window opened without
    // a name (or with one no page has) shows the node chosen last, else the first.
    void open_preferences(const std::string& page_name);
    // The open preferences window, or nullptr.
    HWND preferences_window_handle() const { return m_preferences ? m_preferences->handle() : nullptr; }

    // The console lines of the component list: one per version record.
    std::vector<std::string> component_list();

    host_console_impl& console() { return m_console; }
    service_registry& registry() { return m_registry; }
    host_api& api() { return *m_api; }
    host_menu& menu() { return m_menu; }
    const component_loader& loader() const { return *m_loader; }
    const std::wstring& profile_folder() const { return m_profile_folder; }
    track_database& tracks() { return m_tracks; }
    // The library and playlists read from the profile folder at start, with what the
    // playlist view and the scripted actions changed since.
    const media_collection& media() const { return m_media; }
    media_collection& media() { return m_media; }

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
    HWND main_window_handle() const { return m_window ? m_window->handle() : nullptr; }

private:
    void register_host_services();
    // The track database, tag writer, decoding and PCM conversion services.
    void register_track_services();
    // Reads the library and the playlists from the profile folder.
    void load_media();
    void install_dialog_hooks();
    void call_hooks(bool starting);
    // Destroys the top-level windows that components left open, while they can still
    // handle their last messages.
    void close_component_windows();
    void run_next_action();
    // The scripted actions of the playlist and its context menu; false when they failed.
    bool run_playlist_add(const std::string& path);
    bool run_select(const host_action& action);
    bool run_context(const std::string& path);
    // Presses the next queued press of a running context command, when its window is there.
    void press_during_command();
    // Saves a picture of the window the action names; false when there is no such window.
    bool save_screenshot(const host_action& action);
    bool console_has_text_after_cursor(const std::string& text);
    void quit(int exit_code);

    host_options m_options;
    std::wstring m_profile_folder;
    std::wstring m_components_folder;
    service_impl_single_t<host_console_impl> m_console;
    service_impl_single_t<main_thread_callback_manager_impl> m_callbacks;
    service_impl_single_t<modeless_dialog_manager_impl> m_dialogs;
    service_impl_single_t<host_version_text_impl> m_version_text;
    service_impl_single_t<local_filesystem> m_local_files;
    std::unique_ptr<service_impl_single_t<http_client_impl>> m_http;
    track_database m_tracks;
    media_collection m_media{m_tracks};
    service_impl_single_t<library_manager_impl> m_library{m_media};
    service_impl_single_t<playlist_manager_impl> m_playlists{m_media};
    service_impl_single_t<titleformat_compiler_impl> m_titleformat;
    std::unique_ptr<save_file_asker> m_save_asker;
    std::unique_ptr<service_impl_single_t<playlist_export_command>> m_playlist_export;
    service_impl_single_t<metadb_impl> m_metadb{m_tracks};
    service_impl_single_t<tag_writer_impl> m_tag_writer{m_tracks, m_console};
    service_impl_single_t<wav_input_entry> m_wav_input;
    service_impl_single_t<flac_input_entry> m_flac_input;
    service_impl_single_t<mp3_input_entry> m_mp3_input;
    service_impl_single_t<pcm_converter_impl> m_pcm_converter;
    service_registry m_registry;
    std::unique_ptr<host_api_impl> m_api;
    std::unique_ptr<config_store> m_configuration;
    std::unique_ptr<component_loader> m_loader;
    std::unique_ptr<main_window> m_window;
    std::unique_ptr<playlist_view> m_view;
    host_menu m_menu;
    preferences_window* m_preferences = nullptr;  // deletes itself with its window
    guid m_last_preferences_node;

    std::deque<host_action> m_pending_actions;
    bool m_running_actions = false;  // run_next_action is on the stack
    // The --press actions that follow a running --context, pressed from a timer while
    // the command's modal windows run; how often the first was tried.
    std::deque<host_action> m_command_presses;
    unsigned m_press_attempts = 0;
    // While a wait_console action runs: its text; the console line index it searches from.
    std::string m_waiting_for;
    std::atomic<bool> m_waiting{false};  // read by the console listener on any thread
    size_t m_console_cursor = 0;
    std::deque<int> m_answers;
    int m_exit_code = 0;
    bool m_started = false;
    bool m_shut_down = false;
};

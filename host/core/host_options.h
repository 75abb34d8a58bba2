// How a host run is set up and what it does without a person: parsed from the
// command line of vlhost.exe, or filled in directly by tests.
#pragma once

#include <string>
#include <vector>

struct host_action {
    enum kind_t {
        list_components,
        wait_ms,
        quit,
        run_menu,
        show_menu,
        wait_console,
        press_button,
        open_preferences,
        playlist_add,
        select_tracks,
        run_context,
        save_screenshot,
    };
    kind_t kind;
    unsigned milliseconds = 0;  // wait_ms; the time limit of wait_console
    // The command name, the console text waited for, the window title, the
    // preferences page's name, the file or folder to add, the context-menu path, or
    // the selection as written.
    std::string text;
    std::string button;  // press_button: the control's text; save_screenshot: the picture's path
    // select_tracks: the 1-based inclusive range of items; 0 and 0 for all of them.
    size_t first = 0, last = 0;
};

struct host_options {
    std::wstring components_folder;  // empty: "components" beside the executable
    std::wstring profile_folder;     // empty: by portable mode (see host.cpp)
    bool portable = false;
    bool skip_startup = false;
    bool echo_to_stdout = false;
    bool show_window = true;
    bool show_help = false;
    // Message boxes, save dialogs and shell calls are printed to the console instead of happening;
    // message boxes take their answers from `answers` (IDOK, IDYES, ...), then the
    // first button of their kind.
    bool script_dialogs = false;
    std::vector<int> answers;
    // Scripted save dialogs answer with these paths in turn (an empty one cancels),
    // then cancel.
    std::vector<std::wstring> save_as_answers;
    // "name:port=address:port": HTTP requests to name:port go to address:port.
    std::vector<std::wstring> http_mappings;
    // When not 0, the time-out in milliseconds of every step of an HTTP transfer
    // (otherwise http_timeouts' defaults).
    unsigned http_timeout_ms = 0;
    std::vector<host_action> actions;
};

// Parses the arguments after the program name. Throws message_exception, saying
// what is wrong, on a bad argument.
host_options parse_host_options(const std::vector<std::wstring>& args);

// Exit code of a run in which a scripted action failed (a context-menu command that
// is missing or failed, a selection beyond the playlist, a path that cannot be added).
constexpr int kScriptedActionFailedExitCode = 4;

// The command-line help text.
const char* host_usage_text();

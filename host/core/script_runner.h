// Runs a host without a person, as its options say: message boxes, save dialogs and
// shell calls printed and answered from the queued answers (the dialog hooks), and the
// scripted actions in their order (component list, menu commands, waits for a time or
// for console text, presses, screenshots, preferences pages, playlist and context-menu
// actions). Drives the host only through its public operations. Main thread.
#pragma once

#include <windows.h>

#include <deque>
#include <string>

#include "host.h"

class script_runner {
public:
    // Takes the dialog answers and the actions from the host's options, and scripts
    // the dialogs from now on when the options ask for it.
    explicit script_runner(host& h);
    // Shuts the host down first, so that what its components ask while they stop is
    // still answered.
    ~script_runner();
    script_runner(const script_runner&) = delete;
    script_runner& operator=(const script_runner&) = delete;

    // Starts the host when it has not started, runs the actions up to the first wait,
    // then the host's message loop to its end. Answers the process exit code: the one
    // the host quit with last (3 when a console wait timed out), or
    // kScriptedActionFailedExitCode when an action failed after that.
    int run();

private:
    void install_dialog_hooks();
    int answer_message_box(const char* text, const char* caption, UINT type);
    void on_timer(UINT_PTR id);
    void on_wake();
    void run_next_action();
    void failed();
    // The scripted actions of the playlist and its context menu; false when they failed.
    bool run_playlist_add(const std::string& path);
    bool run_select(const host_action& action);
    bool run_context(const std::string& path);
    // Presses the next queued press of a running context command, when its window is there.
    void press_during_command();
    // Saves a picture of the window the action names; false when there is no such window.
    bool save_screenshot(const host_action& action);
    bool console_has_text_after_cursor(const std::string& text);
    void stop_waiting_for_console();
    void print(const std::string& line);

    host& m_host;
    std::deque<int> m_answers;
    std::deque<host_action> m_pending_actions;
    bool m_running_actions = false;  // run_next_action is on the stack
    // The --press actions that follow a running --context, pressed from a timer while
    // the command's modal windows run; how often the first was tried.
    std::deque<host_action> m_command_presses;
    unsigned m_press_attempts = 0;
    // While a wait_console action runs: its text; the console line index it searches from.
    std::string m_waiting_for;
    size_t m_console_cursor = 0;
    // The exit code so far: the last quit's, or kScriptedActionFailedExitCode after a
    // failed action when that was 0.
    int m_exit_code = 0;
};

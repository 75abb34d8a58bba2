/*
 * Drives the host through the actions queued on its command line, on the main thread. Each action
 * runs at once, or, for a wait, sets a timer or watches the console and returns; the timer or wake
 * callback then resumes the queue. With script_dialogs set, message boxes are answered from a
 * queue and shell calls are printed instead of run. A context command runs its own modal loop, so
 * the presses and screenshots queued right after it are tried from a timer while it runs. A
 * failure keeps the first non-zero exit code, and run returns it.
 */
#include "script_runner.h"

#include <cstdio>

#include "button_press.h"
#include "context_menu.h"
#include "frame/api/mainmenu_commands.h"
#include "frame/utf16_win.h"
#include "host/shared/shared_host.h"
#include "host_console.h"
#include "host_menu.h"
#include "media_collection.h"
#include "screen_picture.h"
#include "track_commands.h"

namespace {

// Timer ids on the main window; they must differ so that killing one leaves the others running.
constexpr UINT_PTR kWaitTimer = 1;
constexpr UINT_PTR kConsoleWaitTimer = 2;
constexpr UINT_PTR kCommandPressTimer = 3;
// A press during a context command is tried this often, this far apart, while the
// window it names has not come up yet.
constexpr UINT kCommandPressIntervalMs = 100;
// 100 tries at 100 ms give a window about ten seconds to come up before its press is given up.
constexpr unsigned kCommandPressAttempts = 100;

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
    // The low four bits of the type choose the button set; MB_OK and any set not listed answer
    // IDOK.
    switch (type & 0xF) {
    case MB_OKCANCEL: return IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}

// Any other id, such as IDRETRY or IDABORT from first_button, prints as other.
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

// Titles are read into 256 characters, so a longer title is cut short and never equals the full
// one. Returning FALSE stops the search at the first visible match.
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

// Answers and actions are copied from the host's options into deques taken from the front. The
// driver events send the host's timers, wakes and quit here; a quit drops every action not yet
// run.
script_runner::script_runner(host& h)
    : m_host(h),
      m_answers(h.options().answers.begin(), h.options().answers.end()),
      m_pending_actions(h.options().actions.begin(), h.options().actions.end()) {
    if (m_host.options().script_dialogs) install_dialog_hooks();
    host::driver_events events;
    events.on_timer = [this](UINT_PTR id) { on_timer(id); };
    events.on_wake = [this] { on_wake(); };
    events.on_quit = [this](int exit_code) {
        m_exit_code = exit_code;
        m_pending_actions.clear();
    };
    m_host.set_driver(std::move(events));
}

// The hooks and the driver events hold this object's pointer, so they are cleared before it goes.
script_runner::~script_runner() {
    m_host.shutdown();
    if (m_host.options().script_dialogs) {
        shared_set_message_box_hook(nullptr, nullptr);
        shared_set_shell_execute_hook(nullptr, nullptr);
    }
    m_host.wake_on_console_lines(false);
    m_host.set_driver({});
}

void script_runner::print(const std::string& line) { m_host.console().print(line); }

void script_runner::install_dialog_hooks() {
    shared_set_message_box_hook(
        [](void* context, HWND, const char* text, const char* caption, UINT type) {
            return static_cast<script_runner*>(context)->answer_message_box(text, caption, type);
        },
        this);
    shared_set_shell_execute_hook(
        [](void* context, HWND, const char* verb, const char* file, const char* parameters, const char*, int show) {
            static_cast<script_runner*>(context)->print("[shell] " + std::string(verb ? verb : "(default)") + " | " +
                                                        (file ? file : "") + " | " + (parameters ? parameters : "") +
                                                        " | " + std::to_string(show));
            // 42 is above 32, which ShellExecute returns on success.
            return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
        },
        this);
}

int script_runner::answer_message_box(const char* text, const char* caption, UINT type) {
    // A queued answer wins over the default. With MB_YESNO and an empty queue, the answer is IDYES
    // and prints as yes.
    int answer = first_button(type);
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    char kind[16];
    // The type prints in hex, so MB_YESNO shows as 0x4.
    std::snprintf(kind, sizeof kind, "0x%X", type);
    print("[message box] " + std::string(caption) + " | " + kind + " | " + one_line(text) + " -> " +
          button_name(answer));
    return answer;
}

int script_runner::run() {
    // The first actions run before the message loop starts. An action that waits returns, and the
    // queue resumes from on_timer or on_wake inside m_host.run().
    m_host.start();
    run_next_action();
    m_host.run();
    return m_exit_code;
}

// The wait timer and the console timer are killed as soon as they fire, so each fires once. The
// press timer repeats until run_context kills it. A console timeout ends the run with exit code 3.
void script_runner::on_timer(UINT_PTR id) {
    HWND window = m_host.main_window_handle();
    if (id == kWaitTimer) {
        KillTimer(window, kWaitTimer);
        run_next_action();
    } else if (id == kCommandPressTimer) {
        press_during_command();
    } else if (id == kConsoleWaitTimer) {
        KillTimer(window, kConsoleWaitTimer);
        print("Timed out waiting for console text: " + m_waiting_for);
        stop_waiting_for_console();
        m_host.quit(3);
    }
}

// Acts only while a console text is awaited. A match kills the timeout and resumes the queue.
void script_runner::on_wake() {
    if (!m_waiting_for.empty() && console_has_text_after_cursor(m_waiting_for)) {
        KillTimer(m_host.main_window_handle(), kConsoleWaitTimer);
        stop_waiting_for_console();
        run_next_action();
    }
}

void script_runner::stop_waiting_for_console() {
    m_waiting_for.clear();
    m_host.wake_on_console_lines(false);
}

// Searches only the lines after the cursor and moves the cursor past the matching line, so each
// wait uses up its own line: two waits for the same text need two lines that hold it.
bool script_runner::console_has_text_after_cursor(const std::string& text) {
    std::vector<std::string> lines = m_host.console().lines();
    for (size_t i = m_console_cursor; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos) {
            m_console_cursor = i + 1;
            return true;
        }
    }
    return false;
}

void script_runner::failed() {
    // Keeps an earlier non-zero code, such as one set by quit.
    if (m_exit_code == 0) m_exit_code = kScriptedActionFailedExitCode;
}

void script_runner::run_next_action() {
    // A modal loop inside an action (a context command's dialog) must not start the next.
    if (m_running_actions) return;
    // The guard clears the flag on every way out, including the returns for waits and quit.
    m_running_actions = true;
    struct done_running {
        bool& flag;
        ~done_running() { flag = false; }
    } running{m_running_actions};
    HWND window = m_host.main_window_handle();
    // Stops as soon as a console wait is pending; the wake or timer callback starts the loop
    // again.
    while (!m_pending_actions.empty() && m_waiting_for.empty()) {
        host_action action = m_pending_actions.front();
        m_pending_actions.pop_front();
        switch (action.kind) {
        case host_action::list_components:
            for (const std::string& line : m_host.component_list()) print(line);
            break;
        case host_action::run_menu:
            if (!m_host.menu().execute_by_name(action.text)) print("No main-menu command named " + action.text);
            break;
        case host_action::show_menu: {
            std::string text;
            uint32_t flags = 0;
            if (!m_host.menu().display_of(action.text, text, flags))
                print("Menu: " + action.text + " (hidden or missing)");
            else
                print("Menu: " + text + ((flags & mainmenu_commands::flag_disabled) ? " [disabled]" : " [enabled]"));
            break;
        }
        case host_action::wait_console:
            // Text already printed after the cursor satisfies the wait at once, with no timer.
            if (console_has_text_after_cursor(action.text)) break;
            m_waiting_for = action.text;
            m_host.wake_on_console_lines(true);
            SetTimer(window, kConsoleWaitTimer, action.milliseconds, nullptr);
            return;
        case host_action::wait_ms: SetTimer(window, kWaitTimer, action.milliseconds, nullptr); return;
        case host_action::press_button:
            if (press_window_control(utf8_to_wide(action.text), utf8_to_wide(action.button)))
                print("Pressed: " + action.text + " | " + action.button);
            else
                print("No enabled button " + action.button + " in a window " + action.text);
            break;
        case host_action::save_screenshot:
            if (!save_screenshot(action)) print("No window " + action.text + " for a screenshot");
            break;
        case host_action::open_preferences: m_host.open_preferences(action.text); break;
        case host_action::playlist_add:
            if (!run_playlist_add(action.text)) failed();
            break;
        case host_action::select_tracks:
            if (!run_select(action)) failed();
            break;
        case host_action::run_context:
            if (!run_context(action.text)) failed();
            break;
        // Quit passes on the exit code gathered so far and leaves the loop at once.
        case host_action::quit: m_host.quit(m_exit_code); return;
        }
    }
}

bool script_runner::run_playlist_add(const std::string& path) {
    // Relative to the folder the host was started in, as a shell user means it.
    wchar_t full[MAX_PATH * 4];
    // GetFullPathNameW resolves against the current directory. If it fails (0) or the result does
    // not fit (n at or above the buffer size), the path goes on as given.
    DWORD n = GetFullPathNameW(utf8_to_wide(path).c_str(), MAX_PATH * 4, full, nullptr);
    return m_host.add_tracks({n > 0 && n < MAX_PATH * 4 ? wide_to_utf8(std::wstring(full, n)) : path}, false);
}

bool script_runner::run_select(const host_action& action) {
    media_collection& media = m_host.media();
    const size_t active = media.active_playlist();
    if (active >= media.playlists().size()) {
        print("--select " + action.text + ": there is no playlist");
        return false;
    }
    const host_playlist& playlist = media.playlists()[active];
    const size_t count = playlist.items.size();
    // Track numbers are 1-based, and first 0 means the whole playlist. For example, first 2 and
    // last 4 on a 5-track list select indexes 1 to 3. The count check catches the wrap of count -
    // 1 when the list is empty.
    size_t first = action.first ? action.first - 1 : 0;
    size_t last = action.first ? action.last - 1 : count - 1;
    if (count == 0 || last >= count) {
        print("--select " + action.text + ": the playlist " + playlist.name + " has " + std::to_string(count) +
              " track(s)");
        return false;
    }
    media.select_range(active, first, last);
    m_host.refresh_playlist_view();
    print("Selected tracks " + std::to_string(first + 1) + " to " + std::to_string(last + 1) + " of " + playlist.name);
    return true;
}

bool script_runner::run_context(const std::string& path) {
    // The presses (and screenshots) right after the command are for the windows it
    // opens: they are done from a timer while the command runs its modal loop.
    while (!m_pending_actions.empty() && (m_pending_actions.front().kind == host_action::press_button ||
                                          m_pending_actions.front().kind == host_action::save_screenshot)) {
        m_command_presses.push_back(m_pending_actions.front());
        m_pending_actions.pop_front();
    }
    m_press_attempts = 0;
    HWND window = m_host.main_window_handle();
    // The timer runs only when there is something to press; its ticks come through the command's
    // modal loop.
    if (!m_command_presses.empty()) SetTimer(window, kCommandPressTimer, kCommandPressIntervalMs, nullptr);
    context_menu menu = m_host.selection_menu();
    bool ok = run_context_command_by_path(menu, path, window, [this](const std::string& line) { print(line); });
    KillTimer(window, kCommandPressTimer);
    // What the command did not need is pressed afterwards, as usual.
    while (!m_command_presses.empty()) {
        // Moved from the back to the front, so the leftovers keep their order ahead of the
        // remaining actions.
        m_pending_actions.push_front(m_command_presses.back());
        m_command_presses.pop_back();
    }
    return ok;
}

// Works only on the first queued action. On success it is dropped. On failure it is retried on the
// next tick, and after 100 failed tries it is reported and dropped. Either way the attempt count
// starts again for the next action.
void script_runner::press_during_command() {
    if (m_command_presses.empty()) return;
    const host_action& action = m_command_presses.front();
    const bool picture = action.kind == host_action::save_screenshot;
    if (picture ? save_screenshot(action)
                : press_window_control(utf8_to_wide(action.text), utf8_to_wide(action.button))) {
        if (!picture) print("Pressed: " + action.text + " | " + action.button);
    } else if (++m_press_attempts < kCommandPressAttempts) {
        return;
    } else {
        print(picture ? "No window " + action.text + " for a screenshot"
                      : "No enabled button " + action.button + " in a window " + action.text);
    }
    m_command_presses.pop_front();
    m_press_attempts = 0;
}

// Returns false only when no visible window of this thread has the title; a failed write is
// printed but still counts as found.
bool script_runner::save_screenshot(const host_action& action) {
    HWND window = thread_window_titled(utf8_to_wide(action.text));
    if (!window) return false;
    if (!save_window_bmp(window, utf8_to_wide(action.button))) {
        print("Could not save the screenshot " + action.button);
        return true;  // the window was there: trying again would not help
    }
    print("Screenshot: " + action.text + " | " + action.button);
    return true;
}

/*
 * Creates the host's main window with its menu bar and a read-only console pane, and passes its
 * messages to the owner's event handlers. The class uses DefWindowProcW, and window_proc is
 * installed only after the object pointer is stored, so messages during creation get default
 * handling. Console lines arrive from any thread into a locked queue. The line that finds the
 * queue empty posts a private message, and the main thread then appends the whole batch to the
 * pane. Wake-ups go through a second private message.
 */
#include "main_window.h"

#include "frame/api/exceptions.h"
#include "frame/seh_guard_win.h"
#include "frame/utf16_win.h"
#include "playlist_view.h"

namespace {

constexpr wchar_t kClassName[] = L"VelloraReferenceHost";
constexpr UINT kShowLinesMessage = WM_APP + 1;
// Both messages lie in the WM_APP range, private to this window class.
constexpr UINT kWakeMessage = WM_APP + 2;
// The console pane keeps at most this many characters; older text is dropped.
constexpr int kConsoleTextLimit = 4 * 1024 * 1024;
constexpr int kInitialWidth = 760;
constexpr int kInitialHeight = 480;
// The console's font: a character height of 13 pixels.
constexpr int kConsoleFontHeight = -13;

void register_class() {
    // The flag registers the class once per process, however many windows are made.
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    if (!RegisterClassExW(&wc)) throw exception_win32(GetLastError());
    registered = true;
}

// `help` receives the Help popup, which help_popup() later hands out. The command identifiers are
// the ones that on_command and the owner's handler switch on.
HMENU build_menu_bar(HMENU& help) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, main_window::command_add_files, L"Add &files...");
    AppendMenuW(file, MF_STRING, main_window::command_add_folder, L"Add f&older...");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, main_window::command_preferences, L"&Preferences...");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, main_window::command_exit, L"E&xit");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    HMENU view = CreatePopupMenu();
    AppendMenuW(view, MF_STRING, main_window::command_show_console, L"&Console");
    AppendMenuW(view, MF_STRING, main_window::command_clear_console, L"C&lear console");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&View");
    help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, main_window::command_list_components, L"&Components");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"&Help");
    return bar;
}

}  // namespace

main_window::main_window(events handlers, bool show) : m_events(std::move(handlers)) {
    register_class();
    // menu_t holds the bar until the window exists, so a failed creation still frees it.
    menu_t bar(build_menu_bar(m_help));
    m_window =
        CreateWindowExW(0, kClassName, L"Vellora reference host", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        kInitialWidth, kInitialHeight, nullptr, bar.get(), GetModuleHandleW(nullptr), nullptr);
    if (!m_window) throw exception_win32(GetLastError());
    // From here on the window owns its menu bar and destroys it with itself.
    m_menu = bar.detach();
    // The user data must be set before window_proc is installed, because window_proc reads it for
    // every message and uses default handling while it is 0.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&main_window::window_proc));

    m_console = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 0, 0,
                                0, 0, m_window, nullptr, GetModuleHandleW(nullptr), nullptr);
    // This raises the edit control's own limit to kConsoleTextLimit; show_pending_lines checks
    // against the same number.
    SendMessageW(m_console, EM_SETLIMITTEXT, kConsoleTextLimit, 0);
    m_font.reset(CreateFontW(kConsoleFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                             L"Courier New"));
    SendMessageW(m_console, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
    lay_out();
    if (show) {
        ShowWindow(m_window, SW_SHOWNORMAL);
        UpdateWindow(m_window);
    }
}

main_window::~main_window() {
    if (m_window) {
        // Clearing the pointer first sends messages that arrive during destruction to default
        // handling.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);  // the console pane with it, before its font goes
    }
}

void main_window::append_line(const std::string& line) {
    bool first;
    {
        std::lock_guard<std::mutex> lock(m_pending_lock);
        first = m_pending.empty();
        m_pending.push_back(line);
    }
    // Only the line that finds the queue empty posts; later lines join the batch that this message
    // will show. Three lines from a worker thread before the main thread runs make one post and
    // one append.
    if (first) PostMessageW(m_window, kShowLinesMessage, 0, 0);
}

void main_window::attach_playlist_view(playlist_view* view) {
    m_view = view;
    lay_out();
}

void main_window::lay_out() {
    RECT client;
    GetClientRect(m_window, &client);
    // The playlist view takes the upper three fifths, the console the rest.
    int console_top = m_view ? client.bottom * 3 / 5 : 0;
    if (m_view) m_view->move(RECT{0, 0, client.right, console_top - 2});
    MoveWindow(m_console, 0, console_top, client.right, client.bottom - console_top, TRUE);
}

void main_window::wake() { PostMessageW(m_window, kWakeMessage, 0, 0); }

void main_window::show_pending_lines() {
    std::deque<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_pending_lock);
        lines.swap(m_pending);
    }
    std::wstring text;
    // Each line ends in CR LF, which a multiline edit control needs to break lines.
    for (const std::string& line : lines) text += utf8_to_wide(line) + L"\r\n";
    int length = GetWindowTextLengthW(m_console);
    // A batch that would pass the limit empties the whole pane first instead of trimming the
    // oldest text.
    if (length + static_cast<int>(text.size()) > kConsoleTextLimit) {
        SetWindowTextW(m_console, L"");
        length = 0;
    }
    // An empty selection at the end, replaced by the batch, appends it after the existing text.
    SendMessageW(m_console, EM_SETSEL, length, length);
    SendMessageW(m_console, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void main_window::show_console() {
    if (!IsWindowVisible(m_window) || IsIconic(m_window)) ShowWindow(m_window, SW_RESTORE);
    SetForegroundWindow(m_window);
    // Pending lines are shown first, so the caret lands after the newest line.
    show_pending_lines();
    ShowWindow(m_console, SW_SHOW);
    SetFocus(m_console);
    const int end = GetWindowTextLengthW(m_console);
    SendMessageW(m_console, EM_SETSEL, end, end);
    SendMessageW(m_console, EM_SCROLLCARET, 0, 0);
}

LRESULT CALLBACK main_window::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    run_seh_guarded([&] {
        // Before the user data is set, and after the destructor clears it, `self` is null and the
        // message gets default handling.
        auto* self = reinterpret_cast<main_window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        result = self ? self->handle_message(message, wparam, lparam) : DefWindowProcW(window, message, wparam, lparam);
    });
    return result;
}

void main_window::on_command(UINT id) {
    // The console's commands are the window's own; every other command is the owner's.
    if (id == command_clear_console)
        SetWindowTextW(m_console, L"");
    else if (id == command_show_console)
        show_console();
    else if (m_events.on_command)
        m_events.on_command(id);
}

LRESULT main_window::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE: lay_out(); return 0;
    case WM_COMMAND:
        // A WM_COMMAND with a control handle comes from a child control, which the view may claim.
        // Menu commands have an lparam of 0 and go straight to on_command.
        if (lparam && m_view && m_view->on_command(wparam, lparam)) return 0;
        on_command(LOWORD(wparam));
        return 0;
    case WM_NOTIFY:
        if (m_view && m_view->on_notify(*reinterpret_cast<NMHDR*>(lparam))) return 0;
        return DefWindowProcW(m_window, message, wparam, lparam);
    case WM_CONTEXTMENU:
        if (m_view && m_view->on_context_menu(reinterpret_cast<HWND>(wparam), lparam)) return 0;
        return DefWindowProcW(m_window, message, wparam, lparam);
    case WM_SETFOCUS:
        if (m_view) SetFocus(m_view->list());
        return 0;
    case WM_INITMENUPOPUP:
        if (m_events.on_menu_popup) m_events.on_menu_popup(reinterpret_cast<HMENU>(wparam));
        return 0;
    case WM_TIMER:
        if (m_events.on_timer) m_events.on_timer(wparam);
        return 0;
    // The window is never destroyed here; closing is left to on_close, and without that handler
    // the window stays open.
    case WM_CLOSE:
        if (m_events.on_close) m_events.on_close();
        return 0;
    case kShowLinesMessage: show_pending_lines(); return 0;
    case kWakeMessage:
        if (m_events.on_wake) m_events.on_wake();
        return 0;
    default: return DefWindowProcW(m_window, message, wparam, lparam);
    }
}

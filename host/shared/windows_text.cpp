// UTF-8 forms of Windows calls: texts are converted to UTF-16 at the call.
#include <windows.h>
#include <shellapi.h>

#include <mutex>
#include <vector>

#include "frame/handles_win.h"
#include "frame/utf16_win.h"
#include "shared_host.h"

namespace {

// The hook pointers and their contexts, read and written only under `lock`, so a hook and its
// context always change together.
struct hooks {
    std::mutex lock;
    message_box_hook message_box = nullptr;
    void* message_box_context = nullptr;
    shell_execute_hook shell_execute = nullptr;
    void* shell_execute_context = nullptr;
};
hooks g_hooks;

std::wstring window_text(HWND window) {
    int length = GetWindowTextLengthW(window);
    // One extra element for the terminator GetWindowTextW writes; the text is then cut to what was
    // actually copied, and a failed or empty read leaves it empty.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(window, &text[0], length + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

}  // namespace

void shared_set_message_box_hook(message_box_hook hook, void* context) {
    std::lock_guard<std::mutex> lock(g_hooks.lock);
    g_hooks.message_box = hook;
    g_hooks.message_box_context = context;
}

void shared_set_shell_execute_hook(shell_execute_hook hook, void* context) {
    std::lock_guard<std::mutex> lock(g_hooks.lock);
    g_hooks.shell_execute = hook;
    g_hooks.shell_execute_context = context;
}

int uMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    message_box_hook hook;
    void* context;
    {
        // The hook is copied out under the lock and called after it is released, so a hook may
        // itself set hooks without deadlock.
        std::lock_guard<std::mutex> lock(g_hooks.lock);
        hook = g_hooks.message_box;
        context = g_hooks.message_box_context;
    }
    // The hook sees a null text or caption as an empty string.
    if (hook) return hook(context, owner, text ? text : "", caption ? caption : "", type);
    return MessageBoxW(owner, wide_arg(text).get(), wide_arg(caption).get(), type);
}

HINSTANCE uShellExecute(HWND window, const char* verb, const char* file, const char* parameters, const char* directory,
                        int show) {
    shell_execute_hook hook;
    void* context;
    {
        std::lock_guard<std::mutex> lock(g_hooks.lock);
        hook = g_hooks.shell_execute;
        context = g_hooks.shell_execute_context;
    }
    // Unlike the message-box hook, this one gets the arguments unchanged, nulls included.
    if (hook) return hook(context, window, verb, file, parameters, directory, show);
    return ShellExecuteW(window, wide_arg(verb).get(), wide_arg(file).get(), wide_arg(parameters).get(),
                         wide_arg(directory).get(), show);
}

bool uFormatSystemErrorMessage(string_sink& out, DWORD code) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // into `buffer`, hence the pointer-to-pointer cast; `owner` takes it at once so it is released
    // on every path.
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    local_memory_t owner(buffer);
    if (n == 0 || !buffer) {
        out.reset();
        return false;
    }
    std::wstring text(buffer, n);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    out.set_string(wide_to_utf8(text));
    return !text.empty();
}

bool uGetModuleFileName(HMODULE module, string_sink& out) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // GetModuleFileNameW answers the buffer size when the name was cut short, so only n below
        // the size means the whole name fit; otherwise the buffer doubles (260, 520, 1040 and so
        // on) and the call is repeated.
        DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            out.reset();
            return false;
        }
        if (n < buffer.size()) {
            out.set_string(wide_to_utf8(std::wstring_view(buffer.data(), n)));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

DWORD uGetFileAttributes(const char* path) { return GetFileAttributesW(utf8_to_wide(path).c_str()); }

bool uGetTempPath(string_sink& out) {
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    // GetTempPathW answers the needed size when the buffer is too small, so a result above
    // MAX_PATH is a failure, not a length.
    if (n == 0 || n > MAX_PATH) {
        out.reset();
        return false;
    }
    out.set_string(wide_to_utf8(std::wstring_view(buffer, n)));
    return true;
}

bool uGetTempFileName(const char* folder, const char* prefix, UINT unique, string_sink& out) {
    wchar_t buffer[MAX_PATH];
    // With unique 0 the system picks the number and creates the empty file; with any other value
    // it only forms the name.
    if (!GetTempFileNameW(utf8_to_wide(folder).c_str(), utf8_to_wide(prefix).c_str(), unique, buffer)) {
        out.reset();
        return false;
    }
    out.set_string(wide_to_utf8(buffer));
    return true;
}

bool uDeleteFile(const char* path) { return DeleteFileW(utf8_to_wide(path).c_str()) != 0; }

bool uSetWindowText(HWND window, const char* text) { return SetWindowTextW(window, wide_arg(text).get()) != 0; }

bool uSetDlgItemText(HWND dialog, UINT id, const char* text) {
    return SetDlgItemTextW(dialog, static_cast<int>(id), wide_arg(text).get()) != 0;
}

bool uSetDlgItemTextEx(HWND dialog, UINT id, const char* text, size_t length) {
    // The text is taken by length, so it needs no terminating NUL.
    std::wstring wide = utf8_to_wide(std::string_view(text, length));
    return SetDlgItemTextW(dialog, static_cast<int>(id), wide.c_str()) != 0;
}

bool uGetDlgItemText(HWND dialog, UINT id, string_sink& out) {
    HWND item = GetDlgItem(dialog, static_cast<int>(id));
    if (!item) {
        out.reset();
        return false;
    }
    out.set_string(wide_to_utf8(window_text(item)));
    return true;
}

LRESULT uSendMessageText(HWND window, UINT message, WPARAM wparam, const char* text) {
    // The converted text is held in a named object until SendMessageW returns, as the receiver
    // reads the pointer during the call.
    wide_arg wide(text);
    return SendMessageW(window, message, wparam, reinterpret_cast<LPARAM>(wide.get()));
}

LRESULT uSendDlgItemMessageText(HWND dialog, UINT id, UINT message, WPARAM wparam, const char* text) {
    wide_arg wide(text);
    return SendDlgItemMessageW(dialog, static_cast<int>(id), message, wparam, reinterpret_cast<LPARAM>(wide.get()));
}

bool uAppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* text) {
    // Separators and owner-drawn items carry no text pointer.
    if (flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP)) return AppendMenuW(menu, flags, id, nullptr) != 0;
    return AppendMenuW(menu, flags, id, wide_arg(text).get()) != 0;
}

bool uGetFullPathName(const char* name, string_sink& out) {
    std::wstring wide = utf8_to_wide(name);
    // Asked with no buffer, GetFullPathNameW answers the size needed including the terminator; the
    // second call answers the length without it, so a result as large as the buffer means it did
    // not fit.
    DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) {
        out.reset();
        return false;
    }
    std::wstring buffer(n, L'\0');
    n = GetFullPathNameW(wide.c_str(), n, &buffer[0], nullptr);
    if (n == 0 || n >= buffer.size()) {
        out.reset();
        return false;
    }
    // Drops the terminator from the string's length.
    buffer.resize(n);
    out.set_string(wide_to_utf8(buffer));
    return true;
}

void uOutputDebugString(const char* text) { OutputDebugStringW(utf8_to_wide(text ? text : "").c_str()); }

HANDLE GetInfiniteWaitEvent() {
    // Created once, never signalled, never closed: it lives as long as the process.
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

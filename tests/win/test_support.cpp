/*
 * Windows test helpers that find the test program's folder, make a temporary folder that deletes
 * itself, copy component DLLs with optional renames, build windowless host options, search console
 * lines, read and write whole files, and send input to the playlist view and keyboard. A
 * scratch_folder creates its directory in the constructor and removes the whole tree in the
 * destructor, so anything under path() lasts only as long as the object. host_dialog_keys returns
 * a message filter that looks up the host's modeless-dialog registry again for every message.
 */
#include "test_support.h"

#include <commctrl.h>
#include <shellapi.h>

#include <atomic>
#include <stdexcept>

#include "core/host_ui_services.h"
#include "frame/utf16_win.h"

// Passing a null module gives the running executable's path; everything after the last slash or
// backslash is cut, e.g. "C:\b\bin\t.exe" gives "C:\b\bin".
std::wstring program_folder() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

scratch_folder::scratch_folder() {
    // Static and atomic, so every scratch_folder in the process gets its own suffix, e.g.
    // "vltest-1234-0" and then "vltest-1234-1", even when built on several threads.
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    // Wine reuses process ids, and a folder an earlier run could not delete must not
    // hand its files to this test: take the first name that is new.
    do {
        m_path = std::wstring(temp) + L"vltest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(counter++);
    } while (!CreateDirectoryW(m_path.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
}

scratch_folder::~scratch_folder() {
    // pFrom is a list that must end in two nulls; the appended L'\0' plus the one c_str() adds
    // make that second terminator.
    std::wstring from = m_path + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // FO_DELETE removes the folder with its contents; FOF_NO_UI shows no confirmation, progress or
    // error dialog.
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

void copy_components(const std::wstring& folder, const std::vector<std::wstring>& names) {
    // An existing folder makes this call fail harmlessly, so several calls may fill the same
    // folder.
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const std::wstring& name_or_rename : names) {
        size_t eq = name_or_rename.find(L'=');
        std::wstring name = name_or_rename.substr(0, eq);
        // Without '=' the copy keeps its name; "a.dll=b.dll" reads a.dll and writes folder\b.dll.
        std::wstring target = eq == std::wstring::npos ? name : name_or_rename.substr(eq + 1);
        std::wstring source = program_folder() + L"\\components\\" + name;
        if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES)
            source = program_folder() + L"\\test-components\\" + name;
        // FALSE lets the copy overwrite an existing target; the first failure throws, and copies
        // made before it stay.
        if (!CopyFileW(source.c_str(), (folder + L"\\" + target).c_str(), FALSE))
            throw std::runtime_error("cannot copy " + wide_to_utf8(source));
    }
}

host_options test_host_options(const std::wstring& components, const std::wstring& profile) {
    host_options options;
    options.components_folder = components;
    options.profile_folder = profile;
    options.show_window = false;
    return options;
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

// compare() checks at most prefix.size() characters of l, so a shorter line never matches, while
// an empty prefix matches the first line.
bool has_line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

std::vector<uint8_t> read_file(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened gives an empty vector, the same result as an empty file.
    if (file == INVALID_HANDLE_VALUE) return bytes;
    DWORD size = GetFileSize(file, nullptr), got = 0;
    bytes.resize(size);
    if (size) ReadFile(file, bytes.data(), size, &got, nullptr);
    // Shrinks the vector to the bytes actually read.
    bytes.resize(got);
    CloseHandle(file);
    return bytes;
}

void write_file(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    // CREATE_ALWAYS truncates an existing file; only a failure to open it throws.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write file");
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

bool file_exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

POINT point_below_playlist_item(HWND main_window, int index) {
    HWND list = FindWindowExW(main_window, nullptr, L"SysListView32", nullptr);
    if (!list) throw std::runtime_error("the main window has no playlist view");
    SetFocus(list);
    RECT item{};
    // LVM_GETITEMRECT reads the wanted part from rect.left, and the zeroed RECT asks for the whole
    // item's bounds.
    SendMessageW(list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    // 60 pixels in from the item's left edge, on its bottom edge, in list coordinates until
    // ClientToScreen converts them.
    POINT at{item.left + 60, item.bottom};
    ClientToScreen(list, &at);
    return at;
}

void press_key(WORD key, bool control) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD vk, DWORD flags) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.dwFlags = flags;
        inputs.push_back(in);
    };
    if (control) add(VK_CONTROL, 0);
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    if (control) add(VK_CONTROL, KEYEVENTF_KEYUP);
    // Ctrl down, key down, key up, Ctrl up go in one SendInput call, so the four events enter the
    // input stream together.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

message_filter host_dialog_keys(host& h) {
    // Captures h by reference and queries the registry on each message, so dialogs registered
    // after the filter was made are seen too.
    return [&h](MSG& message) {
        // The host registered its own registry object, so this is the one vlhost's loop asks.
        auto registry = only_instance<modeless_dialog_manager>(h);
        auto* dialogs = static_cast<modeless_dialog_manager_impl*>(registry.get_ptr());
        // With no single registry instance the pointer is null, and the message is not consumed.
        return dialogs && dialogs->pre_translate(message);
    };
}

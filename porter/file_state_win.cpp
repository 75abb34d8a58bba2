/*
 * Reports whether a regular file is at a path, with its size and raw write and change times, read
 * through a handle opened only for attributes.
 */
#include "file_state_win.h"

#include <windows.h>

#include "frame/utf16_win.h"

namespace {

// The signed 64-bit value is kept bit for bit as an unsigned count.
uint64_t as_count(const LARGE_INTEGER& value) { return static_cast<uint64_t>(value.QuadPart); }

}  // namespace

file_state read_file_state(const std::string& path) {
    file_state state;
    // Reading attributes needs no share with whoever has the file open.
    HANDLE file = CreateFileW(utf8_to_wide(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A path that cannot be opened leaves the default state, with exists false.
    if (file == INVALID_HANDLE_VALUE) return state;
    FILE_BASIC_INFO basic{};
    LARGE_INTEGER size{};
    // FILE_FLAG_BACKUP_SEMANTICS lets folders open too, so the directory test keeps them out; a
    // failed query also leaves exists false.
    if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
        !(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && GetFileSizeEx(file, &size)) {
        state.exists = true;
        state.size = as_count(size);
        state.write_time = as_count(basic.LastWriteTime);
        state.change_time = as_count(basic.ChangeTime);
    }
    CloseHandle(file);
    return state;
}

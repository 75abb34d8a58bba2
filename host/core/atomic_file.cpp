/*
 * Writes a sibling ".new" file, flushes it and only then moves it over the target, so a failure at
 * any step leaves the old file as it was.
 */
#include "atomic_file.h"

#include <windows.h>

#include "frame/api/exceptions.h"
#include "frame/handles_win.h"

void write_file_replacing(const std::wstring& path, const void* data, size_t size) {
    std::wstring temporary = path + L".new";
    {
        // Share mode 0 keeps other openers out while the file is written. CREATE_ALWAYS truncates
        // a temporary left over from an earlier failed run.
        file_handle_t file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (!file) throw exception_win32(GetLastError());
        // The error is read first because closing and deleting can overwrite it. The handle is
        // closed before DeleteFileW so that the deletion can succeed.
        auto fail = [&] {
            DWORD error = GetLastError();
            file.reset();
            DeleteFileW(temporary.c_str());
            throw exception_win32(error);
        };
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            // WriteFile takes a DWORD count, so the buffer goes out in chunks of at most
            // 0x40000000 bytes. For example, 3 × 0x40000000 + 5 bytes take four calls.
            DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
            DWORD written = 0;
            if (!WriteFile(file.get(), bytes, chunk, &written, nullptr) || written != chunk) fail();
            bytes += chunk;
            size -= chunk;
        }
        if (!FlushFileBuffers(file.get())) fail();
    }
    // The handle was closed when the block ended, which the move needs. MOVEFILE_WRITE_THROUGH
    // makes the call return only once the move is on disk.
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        throw exception_win32(error);
    }
}

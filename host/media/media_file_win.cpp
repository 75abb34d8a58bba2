// Windows side of media_file.h.
#include <windows.h>

#include "frame/api/exceptions.h"
#include "frame/handles_win.h"
#include "frame/utf16_win.h"
#include "media_file.h"

namespace {

// Reads GetLastError(), so it must run straight after the failing call.
[[noreturn]] void fail(const char* what, const std::string& path) {
    throw vellora_io::exception_io(std::string(what) + " " + path + ": " + exception_win32(GetLastError()).what());
}

}  // namespace

bool media_file_stamp_of(const std::string& path, media_file_stamp& out) {
    WIN32_FILE_ATTRIBUTE_DATA about{};
    // Only directories are rejected here; any other entry the call can describe counts as a file.
    if (!GetFileAttributesExW(utf8_to_wide(path).c_str(), GetFileExInfoStandard, &about) ||
        (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // Joins the two 32-bit halves: high 1 and low 2 give 0x100000002.
    out.size = static_cast<uint64_t>(about.nFileSizeHigh) << 32 | about.nFileSizeLow;
    // The raw FILETIME value in 100-nanosecond units, not converted to the nanoseconds the POSIX
    // build stores.
    out.modified = static_cast<int64_t>(static_cast<uint64_t>(about.ftLastWriteTime.dwHighDateTime) << 32 |
                                        about.ftLastWriteTime.dwLowDateTime);
    return true;
}

struct media_reader::handle {
    file_handle_t file;
};

media_reader::media_reader(const std::string& path) : m_path(path), m_handle(std::make_unique<handle>()) {
    // Read-only sharing: the open fails while another handle is writing to the file, and later
    // opens for writing or deleting fail while this one is open.
    m_handle->file.reset(CreateFileW(utf8_to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_handle->file) fail("Could not open", path);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(m_handle->file.get(), &size)) fail("Could not read", path);
    m_size = static_cast<uint64_t>(size.QuadPart);
}

// Here, where the handle is complete.
media_reader::media_reader(std::vector<uint8_t> bytes)
    : m_path("(memory)"), m_memory(std::move(bytes)), m_size(m_memory.size()) {}

media_reader::~media_reader() = default;

size_t media_reader::read_file_at(uint64_t offset, void* out, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        // A fresh OVERLAPPED on each pass carries the absolute position to read at.
        OVERLAPPED at{};
        uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        // At most 1 GiB per call, since ReadFile takes a 32-bit count: 3 GiB takes three passes.
        DWORD chunk = static_cast<DWORD>(bytes - done < (1u << 30) ? bytes - done : (1u << 30)), got = 0;
        if (!ReadFile(m_handle->file.get(), static_cast<char*>(out) + done, chunk, &got, &at)) {
            // A read at or past the end reports ERROR_HANDLE_EOF; like a zero count, it ends the
            // loop with a short count.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            fail("Could not read", m_path);
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

struct media_replacement::handle {
    file_handle_t file;
};

namespace {

// Whether the system deletes the file when its last handle closes, which it also does
// when the process ends without closing it.
bool delete_on_close(HANDLE file, bool yes) {
    // Setting DeleteFile needs the DELETE access that the constructor asks for; clearing it again
    // is what lets the file survive its handle.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = yes ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

}  // namespace

media_replacement::media_replacement(const std::string& path)
    : m_path(path), m_temporary(path + media_replacement_suffix), m_handle(std::make_unique<handle>()) {
    // CREATE_ALWAYS also replaces a temporary file that an earlier write left behind.
    m_handle->file.reset(CreateFileW(utf8_to_wide(m_temporary).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_handle->file) fail("Could not create", m_temporary);
    // Until commit() the file goes away with its handle, so a process that is killed
    // while it writes leaves nothing behind.
    if (!delete_on_close(m_handle->file.get(), true)) fail("Could not create", m_temporary);
}

media_replacement::~media_replacement() {
    if (m_handle) {
        // Closing the handle deletes a file that is still marked. DeleteFileW removes one that
        // commit() had already unmarked before the move failed.
        m_handle.reset();
        DeleteFileW(utf8_to_wide(m_temporary).c_str());
    }
}

void media_replacement::write(const void* data, size_t bytes) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        // 1 GiB per call, for the same 32-bit count limit as in reading.
        DWORD chunk = static_cast<DWORD>(bytes < (1u << 30) ? bytes : (1u << 30)), put = 0;
        if (!WriteFile(m_handle->file.get(), p, chunk, &put, nullptr) || put == 0) fail("Could not write", m_temporary);
        p += put;
        bytes -= put;
        m_written += put;
    }
}

void media_replacement::commit() {
    // Flushed while still marked, so if the flush fails the file still goes away with its handle.
    if (!FlushFileBuffers(m_handle->file.get())) fail("Could not write", m_temporary);
    // The mark must come off before the handle closes, or closing it would delete the new version
    // before the move.
    if (!delete_on_close(m_handle->file.get(), false)) fail("Could not write", m_temporary);
    m_handle->file.reset();
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been written to disk.
    if (!MoveFileExW(utf8_to_wide(m_temporary).c_str(), utf8_to_wide(m_path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail("Could not replace", m_path);
    // Reached only after the move succeeds, so the destructor then removes nothing.
    m_handle.reset();
}

// POSIX side of media_file.h (native builds).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frame/api/exceptions.h"
#include "media_file.h"

namespace {

// Reads errno, so it must be called straight after the failing system call.
[[noreturn]] void fail(const char* what, const std::string& path) {
    throw vellora_io::exception_io(std::string(what) + " " + path + ": " + std::strerror(errno));
}

}  // namespace

bool media_file_stamp_of(const std::string& path, media_file_stamp& out) {
    struct stat about {};
    // Anything that is not a regular file, such as a directory, counts as absent.
    if (stat(path.c_str(), &about) != 0 || !S_ISREG(about.st_mode)) return false;
    out.size = static_cast<uint64_t>(about.st_size);
    // Nanoseconds since the epoch: 5 s and 7 ns give 5000000007.
    out.modified = static_cast<int64_t>(about.st_mtim.tv_sec) * 1000000000 + about.st_mtim.tv_nsec;
    return true;
}

struct media_reader::handle {
    int fd = -1;
    ~handle() {
        if (fd >= 0) close(fd);
    }
};

media_reader::media_reader(const std::string& path) : m_path(path), m_handle(std::make_unique<handle>()) {
    m_handle->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_handle->fd < 0) fail("Could not open", path);
    struct stat about {};
    if (fstat(m_handle->fd, &about) != 0) fail("Could not read", path);
    // A throw here still closes the descriptor, because the already constructed m_handle is
    // destroyed with the object.
    if (!S_ISREG(about.st_mode)) throw vellora_io::exception_io("Not a file: " + path);
    m_size = static_cast<uint64_t>(about.st_size);
}

// Here, where the handle is complete.
media_reader::media_reader(std::vector<uint8_t> bytes)
    : m_path("(memory)"), m_memory(std::move(bytes)), m_size(m_memory.size()) {}

media_reader::~media_reader() = default;

size_t media_reader::read_file_at(uint64_t offset, void* out, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        ssize_t got =
            pread(m_handle->fd, static_cast<char*>(out) + done, bytes - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("Could not read", m_path);
        // Zero means end of file; the short count goes back to read_at's caller.
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

struct media_replacement::handle {
    int fd = -1;
    ~handle() {
        if (fd >= 0) close(fd);
    }
};

media_replacement::media_replacement(const std::string& path)
    : m_path(path), m_temporary(path + media_replacement_suffix), m_handle(std::make_unique<handle>()) {
    struct stat about {};
    // The new file takes the permission bits of the file it replaces, or 0644 when that file
    // cannot be stat'ed; the process umask still applies.
    mode_t mode = stat(path.c_str(), &about) == 0 ? (about.st_mode & 07777) : 0644;
    // O_TRUNC empties a temporary file left by an earlier write that did not finish.
    m_handle->fd = open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (m_handle->fd < 0) fail("Could not create", m_temporary);
}

media_replacement::~media_replacement() {
    // m_handle is null after a successful commit(), so only an uncommitted replacement closes and
    // unlinks its temporary file.
    if (m_handle) {
        m_handle.reset();
        unlink(m_temporary.c_str());
    }
}

void media_replacement::write(const void* data, size_t bytes) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        ssize_t put = ::write(m_handle->fd, p, bytes);
        if (put < 0 && errno == EINTR) continue;
        // A write that puts zero bytes is treated as a failure so the loop cannot spin forever.
        if (put <= 0) fail("Could not write", m_temporary);
        p += put;
        bytes -= static_cast<size_t>(put);
        m_written += static_cast<uint64_t>(put);
    }
}

void media_replacement::commit() {
    // fsync comes before the rename so the new bytes are on disk before the name points at them.
    if (fsync(m_handle->fd) != 0) fail("Could not write", m_temporary);
    int fd = m_handle->fd;
    // The descriptor is cleared before close, so the handle's destructor never closes it a second
    // time, whether close succeeds or fails.
    m_handle->fd = -1;
    if (close(fd) != 0) fail("Could not write", m_temporary);
    if (rename(m_temporary.c_str(), m_path.c_str()) != 0) fail("Could not replace", m_path);
    // Reset only after a successful rename; a throw above leaves m_handle set, so the destructor
    // unlinks the temporary file.
    m_handle.reset();
}

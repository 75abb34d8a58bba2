// Local file access for the media readers and tag writers: random-access reading, and
// replacing a file by a new version written beside it. Paths are UTF-8 local paths
// (on Windows, drive or UNC paths). Failures throw vellora_io::exception_io with the
// path and the system's reason. One thread per object. Portable: no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What tells one version of a file from another: its size and last write time.
struct media_file_stamp {
    uint64_t size = 0;
    int64_t modified = 0;  // in the system's own units
    bool operator==(const media_file_stamp& other) const { return size == other.size && modified == other.modified; }
};

// The stamp of the file at `path`; false when there is no such file.
bool media_file_stamp_of(const std::string& path, media_file_stamp& out);

class media_reader {
public:
    // Opens `path` for reading; throws exception_io when it cannot.
    explicit media_reader(const std::string& path);
    // Reads `bytes` held in memory instead of a file (tests and fuzzing).
    explicit media_reader(std::vector<uint8_t> bytes);
    ~media_reader();
    media_reader(const media_reader&) = delete;
    media_reader& operator=(const media_reader&) = delete;

    uint64_t size() const { return m_size; }
    const std::string& path() const { return m_path; }
    // Reads up to `bytes` at `offset`; answers the count read (less only at the end).
    size_t read_at(uint64_t offset, void* out, size_t bytes);
    // Reads exactly `bytes` at `offset`; fewer throws exception_io_data_truncation.
    void read_exact(uint64_t offset, void* out, size_t bytes);
    std::vector<uint8_t> read_vector(uint64_t offset, size_t bytes);

    struct handle;

private:
    size_t read_file_at(uint64_t offset, void* out, size_t bytes);

    std::string m_path;
    std::unique_ptr<handle> m_handle;
    std::vector<uint8_t> m_memory;  // when there is no handle
    uint64_t m_size = 0;
};

// A new version of a file, written to a temporary file in the same folder (the file's
// name + media_replacement_suffix) and put in the original's place by commit() in one
// rename, so that a failure at any point leaves the original as it was. Destroyed
// without commit(), it removes the temporary file. On Windows the temporary file is
// deleted by the system when the process ends before commit() (killed, say); one that
// is left all the same (a kill in the instant between its creation and its marking, or
// between its unmarking and the rename; a power failure) keeps its recognisable name
// and goes with the next write of that file.
inline constexpr const char* media_replacement_suffix = ".vltag-new";

class media_replacement {
public:
    explicit media_replacement(const std::string& path);
    ~media_replacement();
    media_replacement(const media_replacement&) = delete;
    media_replacement& operator=(const media_replacement&) = delete;

    void write(const void* data, size_t bytes);
    void write(const std::vector<uint8_t>& data) { write(data.data(), data.size()); }
    // Copies `bytes` from `source` at `offset`, in pieces (memory stays flat).
    void copy_from(media_reader& source, uint64_t offset, uint64_t bytes);
    uint64_t written() const { return m_written; }
    // Flushes the new version and replaces the original with it. Every reader of the
    // original must be closed first (Windows does not replace an open file).
    void commit();

    struct handle;

private:
    std::string m_path;
    std::string m_temporary;
    std::unique_ptr<handle> m_handle;
    uint64_t m_written = 0;
};

/*
 * Platform-neutral parts of media_reader and media_replacement. read_at serves from memory when no
 * file handle is open and otherwise goes to the platform's read_file_at. read_exact and
 * read_vector both go through read_at. copy_from streams a range of a reader into the replacement
 * file through one reused buffer.
 */
#include "media_file.h"

#include <cstring>

#include "frame/api/exceptions.h"

size_t media_reader::read_at(uint64_t offset, void* out, size_t bytes) {
    if (m_handle) return read_file_at(offset, out, bytes);
    if (offset >= m_size) return 0;
    // Clamps to what is left: 10 bytes asked at offset 8 of a 12-byte buffer gives 4.
    size_t n = static_cast<size_t>(bytes < m_size - offset ? bytes : m_size - offset);
    if (n) std::memcpy(out, m_memory.data() + offset, n);
    return n;
}

void media_reader::read_exact(uint64_t offset, void* out, size_t bytes) {
    if (read_at(offset, out, bytes) != bytes) throw vellora_io::exception_io_data_truncation();
}

std::vector<uint8_t> media_reader::read_vector(uint64_t offset, size_t bytes) {
    // Checked against the size before the vector is allocated, so an out-of-range request throws
    // without reserving memory for it.
    if (offset > m_size || bytes > m_size - offset) throw vellora_io::exception_io_data_truncation();
    std::vector<uint8_t> data(bytes);
    read_exact(offset, data.data(), bytes);
    return data;
}

void media_replacement::copy_from(media_reader& source, uint64_t offset, uint64_t bytes) {
    // The buffer is at most 64 KiB and no larger than the copy, so a 100-byte copy allocates 100
    // bytes.
    std::vector<uint8_t> piece(static_cast<size_t>(bytes < (1u << 16) ? bytes : (1u << 16)));
    while (bytes > 0) {
        size_t n = static_cast<size_t>(bytes < piece.size() ? bytes : piece.size());
        source.read_exact(offset, piece.data(), n);
        write(piece.data(), n);
        offset += n;
        bytes -= n;
    }
}

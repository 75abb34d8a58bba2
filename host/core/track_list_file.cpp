/*
 * Reads the host's track list files into entries and problems, and appends paths to them.
 * parse_track_list picks the encoding from the byte-order mark, splits the text into lines and
 * sorts each checked line into a path, a #locked mark, a #subsong number or a comment. A #subsong
 * number is held until the next path, which takes it. append_to_track_list_file reads the old
 * bytes, keeps their encoding and adds CRLF-ended lines. It then writes everything to a sibling
 * file named with ".new" added, which is moved over the original.
 */
#include "track_list_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "frame/api/exceptions.h"
#include "frame/handles_win.h"

namespace {

// One line of the file as UTF-8; `valid` is false when it could not be decoded.
struct text_line {
    std::string text;
    // Set to false when the line's bytes do not convert. For UTF-16 input the text is then left
    // empty; UTF-8 input keeps the raw bytes.
    bool valid = true;
};

bool is_line_break(unsigned c) { return c == '\r' || c == '\n'; }

// Splits code units at CRLF, LF and CR; a CRLF pair ends one line.
template <class Unit, class Emit>
void split_lines(const Unit* begin, const Unit* end, Emit emit) {
    const Unit* start = begin;
    for (const Unit* p = begin; p != end; ++p) {
        if (!is_line_break(static_cast<unsigned>(*p))) continue;
        emit(start, p);
        // A CR followed at once by LF is one break: stepping over the LF keeps it from ending an
        // extra empty line. "a\r\nb" gives "a" and "b", while "a\r\rb" gives "a", "" and "b".
        if (*p == '\r' && p + 1 != end && p[1] == '\n') ++p;
        start = p + 1;
    }
    // A last line without a break still counts, and text that ends in a break adds no empty line
    // after it.
    if (start != end) emit(start, end);
}

bool is_valid_utf8(const char* text, size_t size) {
    // Size 0 is answered first because the conversion fails on an empty input, which would mark an
    // empty line invalid.
    return size == 0 ||
           MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(size), nullptr, 0) > 0;
}

std::vector<text_line> utf8_lines(const uint8_t* begin, const uint8_t* end) {
    std::vector<text_line> lines;
    split_lines(begin, end, [&](const uint8_t* from, const uint8_t* to) {
        text_line line;
        line.text.assign(reinterpret_cast<const char*>(from), static_cast<size_t>(to - from));
        line.valid = is_valid_utf8(line.text.data(), line.text.size());
        lines.push_back(std::move(line));
    });
    return lines;
}

std::vector<text_line> utf16_lines(const uint8_t* begin, const uint8_t* end, bool big_endian) {
    std::wstring units;
    // Every two bytes make one code unit, and an odd last byte is dropped. With big_endian the
    // bytes 00 41 give 0x0041, otherwise 0x4100.
    units.reserve(static_cast<size_t>(end - begin) / 2);
    for (const uint8_t* p = begin; p + 1 < end; p += 2)
        units.push_back(static_cast<wchar_t>(big_endian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]));
    std::vector<text_line> lines;
    split_lines(units.data(), units.data() + units.size(), [&](const wchar_t* from, const wchar_t* to) {
        text_line line;
        int count = static_cast<int>(to - from);
        // The first call only measures the UTF-8 size. An empty line skips it, because a count of
        // 0 fails. WC_ERR_INVALID_CHARS makes an unpaired surrogate fail, which marks the line
        // invalid.
        int n =
            count ? WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, from, count, nullptr, 0, nullptr, nullptr) : 0;
        if (count && n <= 0) {
            line.valid = false;
        } else {
            line.text.resize(static_cast<size_t>(n));
            if (n) WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, from, count, &line.text[0], n, nullptr, nullptr);
        }
        lines.push_back(std::move(line));
    });
    return lines;
}

std::vector<text_line> decode_lines(const std::vector<uint8_t>& bytes) {
    const uint8_t* begin = bytes.data();
    const uint8_t* end = begin + bytes.size();
    auto starts_with = [&](std::initializer_list<uint8_t> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), begin);
    };
    // The mark's bytes are left out of the decoded text; without a mark the bytes are read as
    // UTF-8.
    if (starts_with({0xEF, 0xBB, 0xBF})) return utf8_lines(begin + 3, end);
    if (starts_with({0xFF, 0xFE})) return utf16_lines(begin + 2, end, false);
    if (starts_with({0xFE, 0xFF})) return utf16_lines(begin + 2, end, true);
    return utf8_lines(begin, end);
}

std::string trimmed(const std::string& text) {
    // Only spaces and tabs are trimmed, and a line of nothing else becomes empty.
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool has_control_character(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// The directive word of a "#" line, compared without regard to ASCII case.
bool is_directive(const std::string& line, const char* word) {
    size_t n = std::strlen(word);
    // The word must end the line or be followed by a space or tab, so "#lockedX" falls through as
    // a comment.
    if (line.size() < n || (line.size() > n && line[n] != ' ' && line[n] != '\t')) return false;
    for (size_t i = 0; i < n; ++i)
        if ((line[i] | 0x20) != word[i]) return false;
    return true;
}

// "#subsong N": N in decimal, 0 to 4294967295.
bool parse_subsong(const std::string& line, uint32_t& out) {
    // is_directive has already matched, so the line holds at least the eight characters skipped
    // here.
    std::string number = trimmed(line.substr(std::strlen("#subsong")));
    // Ten digits at most keep the 64-bit sum from overflowing. "4294967296" has ten digits and is
    // refused by the range check below.
    if (number.empty() || number.size() > 10) return false;
    uint64_t value = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFu) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

track_list parse_track_list(const std::vector<uint8_t>& bytes) {
    track_list list;
    std::vector<text_line> lines = decode_lines(bytes);
    // An invalid line counts as content too, so #locked holds only when nothing but empty lines
    // came before it.
    bool seen_content = false;
    bool have_subsong = false;
    size_t subsong_line = 0;
    uint32_t subsong = 0;
    auto problem = [&](size_t line, const std::string& what) {
        list.problems.push_back("line " + std::to_string(line) + ": " + what);
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t number = i + 1;
        if (!lines[i].valid) {
            problem(number, "not valid text; skipped");
            seen_content = true;
            continue;
        }
        std::string line = trimmed(lines[i].text);
        if (line.empty()) continue;
        const bool first = !seen_content;
        seen_content = true;
        if (has_control_character(line)) {
            problem(number, "control character in the line; skipped");
        } else if (line[0] != '#') {
            // The path takes the pending subsong, or 0, and clears it. "#subsong 2", "a.flac",
            // "b.flac" give subsongs 2 and 0.
            list.entries.push_back({line, have_subsong ? subsong : 0, number});
            have_subsong = false;
        } else if (is_directive(line, "#locked")) {
            if (first)
                list.locked = true;
            else
                problem(number, "#locked counts only on the first line; ignored");
        } else if (is_directive(line, "#subsong")) {
            // A second #subsong before any path reports the earlier one, on its own line number.
            // Other "#" lines are comments and are dropped without a problem.
            if (have_subsong) problem(subsong_line, "#subsong without a path after it; ignored");
            have_subsong = parse_subsong(line, subsong);
            subsong_line = number;
            if (!have_subsong) problem(number, "#subsong needs a number from 0 to 4294967295; skipped");
        }
    }
    // A #subsong on the last content line has no path to take it.
    if (have_subsong) problem(subsong_line, "#subsong without a path after it; ignored");
    return list;
}

bool read_whole_file(const std::wstring& path, std::vector<uint8_t>& out, unsigned long& error) {
    out.clear();
    // Others may keep the file open for reading or writing while it is read.
    file_handle_t file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    if (!file) {
        error = GetLastError();
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        error = GetLastError();
        return false;
    }
    // The limit of 2147483647 bytes keeps the size within the DWORD passed to ReadFile.
    if (size.QuadPart > 0x7FFFFFFF) {
        error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // An empty file skips ReadFile altogether.
    if (!out.empty() && !ReadFile(file.get(), out.data(), static_cast<DWORD>(out.size()), &got, nullptr)) {
        error = GetLastError();
        out.clear();
        return false;
    }
    // Cut to the bytes actually read, in case fewer arrived than the size said.
    out.resize(got);
    return true;
}

namespace {

// The bytes of `text` in the file's encoding.
void append_encoded(std::vector<uint8_t>& out, const std::string& text, int utf16 /* 0, 1 LE, 2 BE */) {
    if (!utf16) {
        out.insert(out.end(), text.begin(), text.end());
        return;
    }
    std::wstring wide;
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    wide.resize(static_cast<size_t>(n));
    if (n) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    for (wchar_t c : wide) {
        // Each UTF-16 unit is split into two bytes: low byte first for 1, high byte first for 2.
        uint8_t low = static_cast<uint8_t>(c & 0xFF), high = static_cast<uint8_t>(c >> 8);
        out.push_back(utf16 == 1 ? low : high);
        out.push_back(utf16 == 1 ? high : low);
    }
}

bool ends_with_line_break(const std::vector<uint8_t>& bytes, int utf16) {
    // An empty or missing file counts as ending in a break, so no CRLF goes before the first new
    // path.
    if (bytes.empty()) return true;
    size_t unit = utf16 ? 2 : 1;
    if (bytes.size() < unit) return false;
    // The last code unit is read in the file's byte order. A UTF-16 LE file holding only FF FE
    // reads 0xFEFF, which is not a break, so a CRLF is added after the mark.
    unsigned last = utf16 == 1   ? bytes[bytes.size() - 2] | bytes[bytes.size() - 1] << 8
                    : utf16 == 2 ? bytes[bytes.size() - 2] << 8 | bytes[bytes.size() - 1]
                                 : bytes.back();
    return is_line_break(last);
}

bool write_whole_file(const std::wstring& path, const std::vector<uint8_t>& bytes, unsigned long& error) {
    // CREATE_ALWAYS empties any file already at this path, and share mode 0 keeps others out while
    // it is written.
    file_handle_t file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    bool ok =
        file &&
        (bytes.empty() || (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                           written == bytes.size())) &&
        FlushFileBuffers(file.get());
    if (!ok) error = GetLastError();
    return ok;
}

}  // namespace

void append_to_track_list_file(const std::wstring& path, const std::vector<std::string>& paths) {
    std::vector<uint8_t> bytes;
    unsigned long error = 0;
    // Only a missing file is let through, and it starts as empty UTF-8. A missing folder still
    // throws.
    if (!read_whole_file(path, bytes, error) && error != ERROR_FILE_NOT_FOUND) throw exception_win32(error);
    int utf16 = 0;
    // A UTF-8 byte-order mark needs no special case: it stays in the bytes, and the new lines are
    // UTF-8 too.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) utf16 = 1;
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) utf16 = 2;
    if (!ends_with_line_break(bytes, utf16)) append_encoded(bytes, "\r\n", utf16);
    for (const std::string& line : paths) append_encoded(bytes, line + "\r\n", utf16);

    // The sibling sits in the same folder as the list, so MoveFileExW can replace the list with
    // it.
    const std::wstring fresh = path + L".new";
    if (!write_whole_file(fresh, bytes, error)) {
        // A partly written sibling is removed before the error is thrown.
        DeleteFileW(fresh.c_str());
        throw exception_win32(error);
    }
    if (!MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
        DeleteFileW(fresh.c_str());
        throw exception_win32(error);
    }
}

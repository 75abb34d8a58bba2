/*
 * Turns texts sent by clients into display labels for the open distributions. Each public function
 * parses its text with read_number or a fixed set of characters. It then either builds a label
 * from the parsed parts or falls back to a fixed label or to an empty string. system_label chooses
 * windows_label or wine_label by the text's prefix; the vendor and screen functions stand alone.
 */
#include "server/statistics/statistics_labels.h"

#include <cstdint>

#include "frame/ascii_case.h"

const char* const wine_other_label = "Wine (other)";

namespace {

constexpr size_t max_wine_version_characters = 16;

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a number of 1 to `max_digits` decimal digits at `at`, written as the collector
// writes numbers (no leading zero but for 0 itself); false for anything else.
bool read_number(const std::string& text, size_t& at, size_t max_digits, int64_t& out) {
    const size_t start = at;
    out = 0;
    while (at < text.size() && is_digit(text[at])) {
        // With max_digits 2, "123" is refused at its third digit. The largest max_digits used here
        // is 9, so `out` stays far inside int64_t.
        if (at - start == max_digits) return false;
        out = out * 10 + (text[at++] - '0');
    }
    const size_t digits = at - start;
    // "0" is accepted and "05" refused; `at` is left just after the digits in both cases.
    return digits > 0 && !(digits > 1 && text[start] == '0');
}

bool is_wine_version_character(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '~' || c == '+' ||
           c == '-';
}

std::string windows_label(const std::string& text) {
    // The caller has already matched the eight-character "Windows " prefix.
    size_t at = 8;  // after "Windows "
    int64_t major = 0, minor = 0, build = 0;
    if (!read_number(text, at, 2, major) || at >= text.size() || text[at++] != '.' || !read_number(text, at, 2, minor))
        return "Windows (unknown version)";
    // The build number is optional, an unreadable one counts as 0, and any text after the minor or
    // build is ignored: "Windows 6.1.7601 Service Pack 1" gives "Windows 7 (6.1)".
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!read_number(text, at, 9, build)) build = 0;
    }
    struct windows_name {
        int64_t major, minor;
        const char* name;
    };
    static const windows_name names[] = {
        {5, 0, "2000"}, {5, 1, "XP"},  {5, 2, "XP x64 / Server 2003"}, {6, 0, "Vista"}, {6, 1, "7"}, {6, 2, "8"},
        {6, 3, "8.1"},  {10, 0, "10"},
    };
    const std::string number = std::to_string(major) + "." + std::to_string(minor);
    for (const windows_name& n : names) {
        if (n.major != major || n.minor != minor) continue;
        // Windows 11 kept the version 10.0; its builds start at 22000.
        const char* name = major == 10 && build >= 22000 ? "11" : n.name;
        return std::string("Windows ") + name + " (" + number + ")";
    }
    // A pair missing from the table, such as 6.4, is shown by its numbers alone.
    return "Windows " + number;
}

std::string wine_label(const std::string& text) {
    // The build text comes first, e.g. "wine-8.0 (Debian 8.0~repack-4), on: Linux / 6.1".
    if (!starts_with(text, "wine-")) return wine_other_label;
    // The version ends at the first space, comma or parenthesis, or at the end of the text:
    // "wine-8.0 (Debian ...)" gives "8.0".
    const size_t end = text.find_first_of(" ,(", 5);
    const std::string version = text.substr(5, end == std::string::npos ? std::string::npos : end - 5);
    if (version.empty() || version.size() > max_wine_version_characters || !is_digit(version[0]))
        return wine_other_label;
    for (char c : version)
        if (!is_wine_version_character(c)) return wine_other_label;
    return "Wine " + version;
}

}  // namespace

std::string system_label(const std::string& text) {
    if (starts_with(text, "Windows ")) return windows_label(text);
    // Only the first four characters are lowered, so this matches "wine" in any letter case at the
    // start of the text.
    if (ascii_lower(std::string_view(text).substr(0, 4)) == "wine") return wine_label(text);
    return "";
}

std::string processor_vendor_label(const std::string& text) {
    // A brand text ("Intel(R) Core(TM) i5 ...") or, without one, "Unknown " + the vendor
    // identification ("Unknown AuthenticAMD (2-8-6)").
    const std::string lower = ascii_lower(text);
    struct vendor {
        const char* needle;
        const char* name;
    };
    static const vendor vendors[] = {
        {"intel", "Intel"},      {"hygon", "Hygon"}, {"amd", "AMD"},
        {"centaur", "VIA"},      {"via ", "VIA"},    {"zhaoxin", "Zhaoxin"},
        {"shanghai", "Zhaoxin"}, {"cyrix", "Cyrix"}, {"transmeta", "Transmeta"},
        {"tmx86", "Transmeta"},
    };
    // The first needle found in table order wins, so "intel" is tried first and "hygon" before
    // "amd". "Unknown CentaurHauls (6-15-14)" contains "centaur" once lowered, so it gives "VIA".
    for (const vendor& v : vendors)
        if (lower.find(v.needle) != std::string::npos) return v.name;
    return "";
}

std::string screen_size_label(const std::string& text) {
    size_t at = 0;
    int64_t width = 0, height = 0;
    // The whole text must fit the pattern. "1920x1080" is returned as it is, while "0x768",
    // "01920x1080" and "1920x1080p" give an empty label.
    if (!read_number(text, at, 5, width) || at >= text.size() || text[at++] != 'x' ||
        !read_number(text, at, 5, height) || at != text.size() || width == 0 || height == 0)
        return "";
    return text;
}

#include "naming_rules.h"

#include <algorithm>

#include "frame/ascii_case.h"

std::string pattern_with_extension(std::string_view pattern) {
    std::string result(pattern);
    if (result.find('.') == std::string::npos) result += kExtensionSuffix;
    return result;
}

namespace {

// Characters that Windows file names cannot hold. The shell's copy stops a batch at a
// name with "<", ">" or a control character (0x01-0x1F), so they go like the others.
bool is_reserved(unsigned char c) {
    switch (c) {
    case '"':
    case '/':
    case '|':
    case '?':
    case '*':
    case '<':
    case '>': return true;
    default: return c < 0x20;
    }
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool equals_ignoring_case(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (ascii_lower(text[i]) != ascii_lower(word[i])) return false;
    return true;
}

// "." and ".." name the folder itself and its parent; Windows also drops trailing dots
// and blanks, so ". ." or ".. " climb as well.
bool is_dots_and_blanks(std::string_view segment) {
    return segment.find('.') != std::string_view::npos && segment.find_first_not_of(". ") == std::string_view::npos;
}

// Where a segment's base name ends: at its first ".".
size_t base_name_end(std::string_view segment) {
    size_t dot = segment.find('.');
    return dot == std::string_view::npos ? segment.size() : dot;
}

}  // namespace

bool is_reserved_device_name(std::string_view segment) {
    std::string_view base = segment.substr(0, base_name_end(segment));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    for (const char* word : {"CON", "PRN", "AUX", "NUL"})
        if (equals_ignoring_case(base, word)) return true;
    if (base.size() < 4) return false;
    const std::string_view port = base.substr(0, 3), number = base.substr(3);
    if (!equals_ignoring_case(port, "COM") && !equals_ignoring_case(port, "LPT")) return false;
    if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
    // U+00B9, U+00B2, U+00B3 in UTF-8.
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

size_t absolute_root_length(std::string_view path) {
    if (path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && path[2] == '\\') return 3;
    if (path.substr(0, 2) != "\\\\") return 0;
    const size_t server_end = path.find('\\', 2);
    if (server_end == std::string_view::npos || server_end == 2) return 0;
    const size_t share_end = path.find('\\', server_end + 1);
    if (share_end == std::string_view::npos || share_end == server_end + 1) return 0;
    return share_end + 1;
}

std::string clean_destination(std::string text) {
    for (char& c : text)
        if (is_reserved(static_cast<unsigned char>(c))) c = '_';
    for (size_t i = 2; i < text.size(); ++i)
        if (text[i] == ':') text[i] = '_';
    // "..." climbs folders on some systems; replacing the first one each time turns a
    // run of n dots into underscores three at a time.
    for (size_t at; (at = text.find("...")) != std::string::npos;) text.replace(at, 3, "___");

    // Segment by segment: dots and blanks alone become underscores wherever they are;
    // device names are looked for after the root of an absolute path (a drive, a UNC
    // server and share), which is the user's choice.
    const size_t root = absolute_root_length(text);
    std::string result;
    size_t start = 0;
    while (true) {
        const size_t end = std::min(text.find('\\', start), text.size());
        std::string segment = text.substr(start, end - start);
        if (is_dots_and_blanks(segment)) {
            segment.assign(segment.size(), '_');
        } else if (start >= root && is_reserved_device_name(segment)) {
            segment.insert(base_name_end(segment), "_");
        }
        result += segment;
        if (end == text.size()) break;
        result += '\\';
        start = end + 1;
    }
    return result;
}

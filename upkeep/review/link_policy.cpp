#include "upkeep/review/link_policy.h"

#include "upkeep/checking/console_line.h"

namespace {

bool is_space_or_control(unsigned char c) { return c <= 0x20 || c == 0x7F; }

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` starts with `prefix` (lower case) in any letter case.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower_ascii(text[i]) != prefix[i]) return false;
    return true;
}

// "//" and the first character of a host: not a further separator, which would make
// the rest a path ("http:///x", "http://\\share").
bool web_rest(std::string_view rest) {
    return rest.size() > 2 && rest[0] == '/' && rest[1] == '/' && rest[2] != '/' && rest[2] != '\\';
}

}  // namespace

bool is_openable_link(std::string_view url, mailto_links mailto) {
    if (url.empty()) return false;
    for (char c : url)
        if (is_space_or_control(static_cast<unsigned char>(c))) return false;
    if (starts_with_folded(url, "http:")) return web_rest(url.substr(5));
    if (starts_with_folded(url, "https:")) return web_rest(url.substr(6));
    // A mail link with a query ("?attach=...") could make a mail program attach local
    // files: only a plain address is opened.
    if (mailto == mailto_links::allowed && starts_with_folded(url, "mailto:"))
        return url.size() > 7 && url.find('?') == std::string_view::npos;
    return false;
}

std::string printable_link_text(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::string refused_notes_link_line(std::string_view url) {
    return autoupdate_line(
        "A release notes link is shown as plain text, as only http, https and mailto links are opened: \"" +
        printable_link_text(url) + "\"");
}

std::string refused_download_link_line(std::string_view file_name, std::string_view url) {
    return autoupdate_line("The download link of " + printable_link_text(file_name) +
                           " is left out of the update log page, as only http and https links are written: \"" +
                           printable_link_text(url) + "\"");
}

#include "folder_rules.h"

namespace {

constexpr char kFilePrefix[] = "file://";
constexpr size_t kFilePrefixLength = sizeof kFilePrefix - 1;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The end of the UTF-8 character that starts at `at`.
size_t next_character(const std::string& text, size_t at) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

// "\\server\share\": both names with their separators; a missing trailing separator
// is added.
std::string share_root(const std::string& folder) {
    // E.g. "\\srv\data\x": the server scan stops at index 5 and steps past it, the share scan
    // stops at index 10, giving "\\srv\data" plus "\".
    size_t at = 2;
    for (int names = 0; names < 2; ++names) {
        while (at < folder.size() && !is_separator(folder[at])) ++at;
        if (names == 0 && at < folder.size()) ++at;
    }
    return folder.substr(0, at) + "\\";
}

}  // namespace

std::string installation_folder(const std::string& executable_path) {
    const size_t last = executable_path.rfind('\\');
    // E.g. "C:\app\host.exe" gives "C:\app\".
    return last == std::string::npos ? std::string() : executable_path.substr(0, last + 1);
}

std::optional<std::string> profile_folder(const std::string& profile_path) {
    if (profile_path.compare(0, kFilePrefixLength, kFilePrefix) != 0) return std::nullopt;
    std::string folder = profile_path.substr(kFilePrefixLength);
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

std::string drive_root(const std::string& folder) {
    // A bare "\\" is too short for this test and takes the three-character cut.
    if (folder.size() > 2 && is_separator(folder[0]) && is_separator(folder[1])) return share_root(folder);
    size_t end = 0;
    for (int i = 0; i < 3 && end < folder.size(); ++i) end = next_character(folder, end);
    return folder.substr(0, end);
}

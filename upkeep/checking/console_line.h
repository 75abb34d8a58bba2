// The update notifier's console lines: every one starts with the same prefix, made
// only here. Portable.
#pragma once

#include <string>
#include <string_view>

// `text` as a console line of the notifier: "[Autoupdate] " followed by the text.
inline std::string autoupdate_line(std::string_view text) {
    constexpr std::string_view kPrefix = "[Autoupdate] ";
    std::string line;
    line.reserve(kPrefix.size() + text.size());
    line += kPrefix;
    line += text;
    return line;
}

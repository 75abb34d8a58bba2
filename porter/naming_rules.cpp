#include "naming_rules.h"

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

}  // namespace

std::string clean_destination(std::string text) {
    for (char& c : text)
        if (is_reserved(static_cast<unsigned char>(c))) c = '_';
    for (size_t i = 2; i < text.size(); ++i)
        if (text[i] == ':') text[i] = '_';
    // "..." climbs folders on some systems; replacing the first one each time turns a
    // run of n dots into underscores three at a time.
    for (size_t at; (at = text.find("...")) != std::string::npos;) text.replace(at, 3, "___");
    return text;
}

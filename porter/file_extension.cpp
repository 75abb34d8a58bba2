#include "file_extension.h"

#include "frame/path_text.h"

namespace {
// Longer "extensions" are parts of names, not file types.
constexpr size_t kMaxExtension = 32;
}  // namespace

std::string location_extension(std::string_view path) {
    std::string_view name = path_file_name_part(path);
    size_t end = name.size();
    for (size_t i = name.size(); i > 0; --i) {
        char c = name[i - 1];
        // A query part ("?...") follows the file name in some locations.
        if (c == '?') end = i - 1;
        if (c == '.') {
            size_t length = end - i;
            return length < kMaxExtension ? std::string(name.substr(i, length)) : std::string();
        }
    }
    return {};
}

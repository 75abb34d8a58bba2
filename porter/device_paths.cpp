#include "device_paths.h"

std::vector<std::string> split_device_paths(std::string_view setting) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = setting.find("\r\n", start)) != std::string_view::npos; start = end + 2)
        lines.emplace_back(setting.substr(start, end - start));
    lines.emplace_back(setting.substr(start));
    return lines;
}

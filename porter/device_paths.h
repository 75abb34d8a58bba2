// The destination patterns of the device-paths setting, one per line. Portable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits at every "\r\n", keeping empty lines and always ending with the remainder
// after the last separator: "a\r\nb\r\n" gives "a", "b" and "", "" gives one "".
std::vector<std::string> split_device_paths(std::string_view setting);

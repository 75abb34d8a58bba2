// Splitting a text at a separator, as the settings and the pipe lists need it. Portable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The pieces between the separators, empty ones kept, always ending with the
// remainder after the last separator: ("a|b|", "|") gives "a", "b" and "".
std::vector<std::string> split_keeping_empty(std::string_view text, std::string_view separator);

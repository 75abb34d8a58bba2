// Which locations count as MP3 files already. Portable.
#pragma once

#include <string>
#include <string_view>

// The file-name extension of a location path: the text after the last "." of the part
// after the last "/", ":", "\" or "|", ending before the first "?" after that dot.
// Empty when there is no dot or when it would be 32 bytes or longer.
std::string location_extension(std::string_view path);

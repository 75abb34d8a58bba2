// How a destination pattern and its formatted results become file names. Portable.
#pragma once

#include <string>
#include <string_view>

// The suffix a pattern without any "." gets, so that copies keep their source's type.
constexpr char kExtensionSuffix[] = ".$ext(%_path%)";

// The pattern as used: unchanged when it has a "." anywhere (folders included),
// otherwise with kExtensionSuffix appended.
std::string pattern_with_extension(std::string_view pattern);

// Makes a formatted destination usable as a Windows path: '"', '/', '|', '?', '*',
// '<', '>' and control characters (below 0x20) become "_", a ":" too from byte 2 on (a drive
// letter's colon stays), and every "..." becomes "___". "\" stays the separator.
std::string clean_destination(std::string text);

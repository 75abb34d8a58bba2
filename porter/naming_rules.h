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
// letter's colon stays), and every "..." becomes "___". "\" stays the separator. Then no
// name can climb folders or open a device: every segment made only of dots and blanks
// (with a dot) has each of them replaced by "_", and a segment after the root whose base
// name is a reserved device name gets "_" after its base name ("NUL.mp3" -> "NUL_.mp3").
std::string clean_destination(std::string text);

// The length of the root of an absolute destination: "X:\" (3) for a drive letter path,
// "\\server\share\" for a UNC path (both names non-empty); 0 for anything else (a
// relative path, an empty text, "X:" without its "\").
size_t absolute_root_length(std::string_view path);

// Whether Windows opens a device for a path segment: its base name (up to the first ".",
// trailing blanks dropped, as Windows drops them) is CON, PRN, AUX, NUL, COM1-COM9 or
// LPT1-LPT9 (also with the superscript digits 1-3, which Windows counts too), in any
// letter case.
bool is_reserved_device_name(std::string_view segment);

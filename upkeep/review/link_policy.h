// Which links from an update answer may reach the shell. Release notes and download
// links come from the update server's answer, and its signature alone does not make
// them trustworthy: a link to a program, a network share, a local file or a script
// would run or open it with one click. So only web pages (and mail addresses where
// the caller allows them) become links; everything else is shown as plain text.
// Portable.
#pragma once

#include <string>
#include <string_view>

enum class mailto_links { refused, allowed };

// True when `url` is an absolute "http:" or "https:" URL ("//" and a host follow the
// scheme), or a "mailto:" address with something after the colon and no query ("?",
// which could name files to attach) when `mailto` is allowed; schemes in any letter
// case. Anything else is refused: other schemes,
// paths (drive, network share, relative), an empty text, and any text with a space or
// a control character anywhere, leading and trailing ones included (a URL writes a
// space as %20).
bool is_openable_link(std::string_view url, mailto_links mailto);

// `text` for a console line: control characters written as \xNN, so that a refused
// link cannot break the line or hide part of itself.
std::string printable_link_text(std::string_view text);

// The console line for a release-notes link that is shown as plain text.
std::string refused_notes_link_line(std::string_view url);
// The console line for an entry's download link that the update log page leaves out.
std::string refused_download_link_line(std::string_view file_name, std::string_view url);

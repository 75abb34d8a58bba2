// Text for the HTML pages that the notifier and the update server write (the update
// log page, the statistics page). Portable.
#pragma once

#include <string>
#include <string_view>

// `text` with '"', '&', '<' and '>' replaced by "&quot;", "&amp;", "&lt;" and "&gt;";
// every other byte, the apostrophe included, is copied. Safe inside elements and
// inside attribute values in double quotes (the only quotes these pages use).
std::string html_escape(std::string_view text);

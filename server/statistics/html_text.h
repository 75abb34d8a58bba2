// Text for HTML and SVG pages.
#pragma once

#include <string>
#include <string_view>

// `text` with & < > " ' written as character references: safe inside elements and
// inside quoted attribute values.
std::string html_escape(std::string_view text);

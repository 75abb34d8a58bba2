// Send to Device's console lines: warnings carry the prefix "WARNING : ". Any thread.
#pragma once

#include <string>

// Prints "WARNING : " + `text`; nothing for an empty text.
void print_warning(const std::string& text);

// The warning line for `text`, for output held back and printed later.
std::string warning_text(const std::string& text);

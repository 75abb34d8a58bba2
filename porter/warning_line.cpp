/*
 * Prefixes warnings; print_warning prints nothing for empty text, while warning_text always
 * prefixes.
 */
#include "warning_line.h"

#include "frame/console.h"

std::string warning_text(const std::string& text) { return "WARNING : " + text; }

void print_warning(const std::string& text) {
    if (!text.empty()) console::print(warning_text(text));
}

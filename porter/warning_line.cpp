#include "warning_line.h"

#include "frame/console.h"

void print_warning(const std::string& text) {
    if (!text.empty()) console::print("WARNING : " + text);
}

/*
 * Copies the text byte by byte, replacing the four characters that markup and double-quoted
 * attribute values treat specially with entities.
 */
#include "protocol/html_text.h"

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

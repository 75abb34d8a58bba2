/*
 * Cuts text at each separator found from just past the previous one; the remainder is always
 * added, so an empty text gives one empty piece.
 */
#include "split_text.h"

std::vector<std::string> split_keeping_empty(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string_view::npos; start = end + separator.size())
        pieces.emplace_back(text.substr(start, end - start));
    pieces.emplace_back(text.substr(start));
    return pieces;
}

#include "pipe_list.h"

void pipe_list_append(std::string& list, std::string_view item) {
    list.append(item);
    list.push_back('|');
}

std::vector<std::string> pipe_list_split(std::string_view list) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t bar; (bar = list.find('|', start)) != std::string_view::npos; start = bar + 1)
        pieces.emplace_back(list.substr(start, bar - start));
    pieces.emplace_back(list.substr(start));
    return pieces;
}

std::u16string pipe_list_to_double_nul(std::u16string utf16_list) {
    for (char16_t& c : utf16_list) {
        if (c == u'\0') break;
        if (c == u'|') c = u'\0';
    }
    // The terminating NUL of the text, then the list's closing empty item.
    utf16_list.push_back(u'\0');
    utf16_list.push_back(u'\0');
    return utf16_list;
}

/*
 * Builds, splits, filters and converts pipe lists, keeping item i of one list paired with item i
 * of another.
 */
#include "pipe_list.h"

#include "split_text.h"

void pipe_list_append(std::string& list, std::string_view item) {
    list.append(item);
    list.push_back('|');
}

std::vector<std::string> pipe_list_split(std::string_view list) { return split_keeping_empty(list, "|"); }

std::u16string pipe_list_to_double_nul(std::u16string utf16_list) {
    for (char16_t& c : utf16_list) {
        // Characters after the first NUL are left untouched, pipes included.
        if (c == u'\0') break;
        if (c == u'|') c = u'\0';
    }
    // The terminating NUL of the text, then the list's closing empty item.
    utf16_list.push_back(u'\0');
    utf16_list.push_back(u'\0');
    return utf16_list;
}

std::string pipe_list_keep(std::string_view list, const std::vector<bool>& keep) {
    const std::vector<std::string> items = pipe_list_split(list);
    std::string kept;
    // The last piece is skipped: "a|b|" splits into "a", "b" and "", so only "a" and "b" are
    // weighed against keep[0] and keep[1].
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if (i < keep.size() && keep[i]) pipe_list_append(kept, items[i]);
    return kept;
}

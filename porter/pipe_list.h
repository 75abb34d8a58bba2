// Pipe lists: paths carried as one UTF-8 text in which every item is followed by "|",
// the last one included; item i of a source list belongs to item i of its destination
// list. Portable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Appends `item` and its "|".
void pipe_list_append(std::string& list, std::string_view item);
// The pieces between the "|"s, empty ones kept, always ending with the remainder after
// the last "|" (so a well-formed list gives its items and one empty piece).
std::vector<std::string> pipe_list_split(std::string_view list);
// The UTF-16 form of a list for the shell's file operations: every "|" up to the
// first NUL becomes NUL, and the buffer ends with a second NUL, so the items are
// NUL-terminated paths ended by an empty one.
std::u16string pipe_list_to_double_nul(std::u16string utf16_list);
// The items i of `list` whose keep[i] is true, in order (items beyond `keep` go).
std::string pipe_list_keep(std::string_view list, const std::vector<bool>& keep);

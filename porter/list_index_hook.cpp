/*
 * Answers only the list_index field, from the position set beforehand, and leaves every other
 * field to other hooks.
 */
#include "list_index_hook.h"

#include <cstring>
#include <string>

bool list_index_hook::process_field(titleformat_text_out* out, const char* name, size_t name_length, bool& found_flag) {
    static constexpr char kField[] = "list_index";
    size_t length = 0;
    while (length < name_length && name[length] != '\0') ++length;
    // A name such as "list_indexes" (length 12, not 10) is rejected before any bytes are compared.
    if (length != sizeof kField - 1 || std::memcmp(name, kField, length) != 0) return false;
    std::string text = std::to_string(m_position);
    out->write(titleformat_inputtypes::unknown, text.data(), text.size());
    found_flag = true;
    return true;
}

// The one field that Send to Device adds to the title-formatting language:
// %list_index%, the 1-based position of the track being named in the run's list.
// Portable.
#pragma once

#include "frame/api/titleformat.h"

class list_index_hook final : public titleformat_hook {
public:
    void set_position(int position) { m_position = position; }

    // "list_index" exactly (case-sensitive; a NUL inside `name_length` ends the name):
    // writes the position as decimal text, sets `found_flag` and answers true.
    bool process_field(titleformat_text_out* out, const char* name, size_t name_length, bool& found_flag) override;
    // Adds no functions.
    bool process_function(titleformat_text_out*, const char*, size_t, titleformat_hook_function_params*,
                          bool&) override {
        return false;
    }

private:
    int m_position = 0;
};

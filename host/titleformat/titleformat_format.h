// Formatting one track with a compiled script. Portable: no Windows header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/api/titleformat.h"
#include "titleformat_script.h"

namespace titleformat {

// What a script reads of one track.
class field_source {
public:
    // The values of the field `name` (ASCII letter case ignored), in order; none
    // when the track has no such field.
    virtual std::vector<std::string> values(std::string_view name) const = 0;
    // The track's path, as %_path% gives it.
    virtual std::string path() const = 0;

protected:
    ~field_source() = default;
};

// Formats `compiled` for `track` into `out` (replacing its text). `hook` (may be
// null) is asked first for every field and function, with the name as written;
// `filter` (may be null) receives the text of each field, function and section as it
// is written to the output, and writes what it makes of it; the pattern's own
// literal text is written as it is. The hook's and the filter's exceptions go to the
// caller; the engine itself throws nothing but std::bad_alloc.
void format(const script& compiled, const field_source& track, titleformat_hook* hook, titleformat_text_filter* filter,
            std::string& out);

// The text that $ext gives for `path`: what follows the last '.' of its last
// component (after the last '\' or '/'); empty when that has no '.'.
std::string extension_of(std::string_view path);

// The text that $num gives: the whole number at the start of `number` (after blanks;
// none counts as 0) with at least `width` digits, zeros in front. Widths above
// max_number_width count as that.
constexpr size_t max_number_width = 32;
std::string zero_padded(std::string_view number, std::string_view width);

}  // namespace titleformat

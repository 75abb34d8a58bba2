// A compiled title-formatting pattern: the pattern's parts as a small tree, built
// once by compile_titleformat and never changed afterwards, so one script may be
// formatted from any number of threads. Portable: no Windows header.
//
// The language: literal text; %name% a field; $name(a,b,...) a function ($ext, $num,
// $if2); [...] a section, shown only when a field in it has a value; '...' literal
// text, in which % $ ( ) , [ ] have no meaning, and '' a single quote.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace titleformat {

// The functions the host knows; a pattern that calls any other does not compile.
enum class function_id { ext, num, if2 };

struct node;
using sequence = std::vector<node>;

struct node {
    enum class kind { literal, field, function, section };
    kind type = kind::literal;
    // The literal text, the field's name or the function's name, as written.
    std::string text;
    function_id function = function_id::ext;
    // A function's parameters in order; a section's content is arguments[0].
    std::vector<sequence> arguments;
};

struct script {
    sequence parts;
};

// How deep functions and sections may nest; deeper patterns do not compile.
constexpr size_t max_nesting = 64;

struct compile_result {
    std::shared_ptr<const script> compiled;  // null when the pattern is not valid
    std::string error;                       // why, with the byte offset, when not valid
};

// Compiles a UTF-8 pattern. Never throws for any input (except std::bad_alloc).
compile_result compile(std::string_view pattern);

}  // namespace titleformat

// Title formatting: the host compiles a pattern text such as
// "%artist% - %title%.$ext(%_path%)" into a script and formats tracks with it
// (metadb_handle::format_title). A component can add fields and functions of its own
// for one formatting call through a titleformat_hook. Portable: no Windows header.
#pragma once

#include <cstddef>

#include "service.h"
#include "string_sink.h"

// The GUID that marks text a hook writes as plain text.
namespace titleformat_inputtypes {
constexpr guid unknown = guid::parse("{CD839C8E-5C66-4AE1-8DAD-711F86000AE3}");
}

// Where a hook writes the text of a field or function.
class titleformat_text_out {
public:
    virtual void write(const guid& input_type, const char* text, size_t length) = 0;

protected:
    ~titleformat_text_out() = default;
};

// The parameters of a function call, evaluated: texts in call order.
class titleformat_hook_function_params {
public:
    virtual size_t get_param_count() = 0;
    // Sets `text`/`length` to parameter `index` (index < get_param_count()).
    virtual void get_param(size_t index, const char*& text, size_t& length) = 0;

protected:
    ~titleformat_hook_function_params() = default;
};

class titleformat_hook {
public:
    // A field %name%: the name is `name_length` bytes (not NUL-terminated). When it is
    // the hook's, writes its text to `out`, sets `found_flag` (whether the field has a
    // value, for the conditional parts of a pattern) and answers true.
    virtual bool process_field(titleformat_text_out* out, const char* name, size_t name_length, bool& found_flag) = 0;
    // A function $name(...): as process_field, with the evaluated parameters.
    virtual bool process_function(titleformat_text_out* out, const char* name, size_t name_length,
                                  titleformat_hook_function_params* params, bool& found_flag) = 0;

protected:
    ~titleformat_hook() = default;
};

// Changes the text that a formatting call writes (for example to make file names).
class titleformat_text_filter {
public:
    virtual void write(const guid& input_type, string_sink& out, const char* text, size_t length) = 0;

protected:
    ~titleformat_text_filter() = default;
};

// A compiled pattern. Immutable; any thread.
class titleformat_object : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{A3E1F1D0-7C5B-4F62-9E47-2B8D60C4A915}");
};

class titleformat_compiler : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{3F7674AB-044C-4796-8801-6C443C244D88}");

    // Compiles `pattern` (UTF-8) into `out`; answers false (and leaves `out` empty)
    // when the pattern is not valid.
    virtual bool compile(service_ptr_t<titleformat_object>& out, const char* pattern) = 0;
};

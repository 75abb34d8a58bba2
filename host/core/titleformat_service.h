// The host's titleformat_compiler service and the compiled scripts it hands out.
// Any thread: compiling has no shared state, and a script never changes.
#pragma once

#include <memory>

#include "frame/api/titleformat.h"
#include "titleformat_script.h"

class titleformat_compiler_impl : public titleformat_compiler {
public:
    bool compile(service_ptr_t<titleformat_object>& out, const char* pattern) override;
};

// The engine's script inside a titleformat_object made by the host's compiler; null
// for a null reference or an object of any other origin.
const titleformat::script* compiled_script_of(const service_ptr_t<titleformat_object>& object);

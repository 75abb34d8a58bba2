// The host's title-formatting compiler on any pattern, and the formatting of every
// pattern that compiles, with a hook that answers some names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "file_info_fields.h"
#include "frame/file_info_impl.h"
#include "titleformat_format.h"

namespace {

// Answers only the field list_index, with the text "12", and checks every function parameter it is
// shown without handling any function.
class index_hook final : public titleformat_hook {
public:
    // Any other name returns false and is left to the file's fields. For list_index it writes the
    // two characters and sets found.
    bool process_field(titleformat_text_out* out, const char* name, size_t length, bool& found) override {
        if (std::string(name, length) != "list_index") return false;
        out->write(titleformat_inputtypes::unknown, "12", 2);
        found = true;
        return true;
    }
    bool process_function(titleformat_text_out*, const char*, size_t, titleformat_hook_function_params* params,
                          bool&) override {
        // Walks each parameter of the call. A parameter with a non-zero length but no text pointer
        // traps, so the fuzzer reports it.
        for (size_t i = 0; i < params->get_param_count(); ++i) {
            const char* text = nullptr;
            size_t length = 0;
            params->get_param(i, text, length);
            if (length && !text) __builtin_trap();
        }
        // Returns false for every function, as process_field does for names it does not answer.
        return false;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    titleformat::compile_result compiled =
        titleformat::compile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!compiled.compiled) {
        if (compiled.error.empty()) __builtin_trap();  // every failure says why
        return 0;
    }
    // genre holds two values, so patterns can reach multi-value fields.
    file_info_impl info;
    info.meta_add_value("artist", "A");
    info.meta_add_value("genre", "Rock");
    info.meta_add_value("genre", "Pop");
    info.meta_add_value("tracknumber", "3");
    titleformat::file_info_fields fields(info, "C:\\Music\\Song.flac");
    index_hook hook;
    std::string out;
    // The output is thrown away; only a crash or trap during formatting counts.
    titleformat::format(*compiled.compiled, fields, &hook, nullptr, out);
    return 0;
}

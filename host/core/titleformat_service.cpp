/*
 * Compiles title-formatting patterns into engine scripts and wraps each one in a
 * titleformat_object that only this host creates. compiled_script_of recognises such an object by
 * asking it for the private class guid, which avoids a cast on its dynamic type. It then hands
 * back the shared script inside, and answers null for an object of any other origin.
 */
#include "titleformat_service.h"

#include <utility>

#include "frame/service_impl.h"

namespace {

class compiled_pattern : public titleformat_object {
public:
    // Known only to this host, so that a script is found again without trusting the
    // object's dynamic type.
    static constexpr guid class_guid = guid::parse("{5C2E8B41-93D7-4A0F-B6E1-2F7A9C4D1E86}");

    explicit compiled_pattern(std::shared_ptr<const titleformat::script> compiled) : m_compiled(std::move(compiled)) {}
    const titleformat::script& script() const { return *m_compiled; }

private:
    std::shared_ptr<const titleformat::script> m_compiled;
};

}  // namespace

// out is cleared first, so a null pattern or a pattern that fails to compile leaves the caller
// with an empty reference as well as false.
bool titleformat_compiler_impl::compile(service_ptr_t<titleformat_object>& out, const char* pattern) {
    out.reset();
    if (!pattern) return false;
    titleformat::compile_result result = titleformat::compile(pattern);
    if (!result.compiled) return false;
    out = service_new<titleformat_object, compiled_pattern, titleformat_object, compiled_pattern>(
        std::move(result.compiled));
    return true;
}

const titleformat::script* compiled_script_of(const service_ptr_t<titleformat_object>& object) {
    if (!object) return nullptr;
    service_base* found = nullptr;
    if (!object->service_query(found, compiled_pattern::class_guid)) return nullptr;
    auto* pattern = static_cast<compiled_pattern*>(found);
    const titleformat::script* compiled = &pattern->script();
    // The caller's reference keeps the object alive.
    pattern->service_release();
    return compiled;
}

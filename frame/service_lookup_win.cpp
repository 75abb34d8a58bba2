/*
 * Creates service instances of one class through the host API's enumeration: look up the class
 * reference, read how many implementations it has, then create them by index. Each function
 * fetches the API and the class reference afresh, so no state is kept between calls.
 */
#include "service_lookup.h"

#include "api/exceptions.h"
#include "api/host_api_win.h"
#include "bug_check_win.h"
#include "component_win.h"

namespace service_lookup_detail {

// Succeeds only when exactly one implementation is registered. Zero and several throw different
// exceptions, and a creation that fails becomes a bug check whose form the component profile
// chooses.
service_base* create_exactly_one(const guid& cls) {
    host_api* api = component::api();
    service_class_ref ref = api->service_enum_find_class(cls);
    size_t count = api->service_enum_get_count(ref);
    if (count == 0) throw exception_service_not_found();
    if (count > 1) throw exception_service_duplicated();
    service_base* out = nullptr;
    if (!api->service_enum_create(out, ref, 0) || !out) {
        if (g_component_profile.bug_check_with_path) throw_bug_check_v2();
        throw exception_bug_check();
    }
    return out;
}

std::vector<service_base*> create_all_counted(const guid& cls) {
    host_api* api = component::api();
    service_class_ref ref = api->service_enum_find_class(cls);
    size_t count = api->service_enum_get_count(ref);
    std::vector<service_base*> list;
    list.reserve(count);
    // The caller gets all instances or none: when a later creation fails, the ones already made
    // are released before the exception goes on.
    try {
        for (size_t i = 0; i < count; ++i) {
            service_base* out = nullptr;
            if (!api->service_enum_create(out, ref, i) || !out) throw_bug_check_v2();
            list.push_back(out);
        }
    } catch (...) {
        for (service_base* p : list) p->service_release();
        throw;
    }
    return list;
}

service_base* create_at(const guid& cls, size_t index) {
    host_api* api = component::api();
    service_class_ref ref = api->service_enum_find_class(cls);
    service_base* out = nullptr;
    // Answers nullptr for an unknown class or a failed creation at `index` instead of throwing.
    if (!ref || !api->service_enum_create(out, ref, index)) return nullptr;
    return out;
}

}  // namespace service_lookup_detail

// The component's entry point and the client object the host drives.
#include "api/component_client_win.h"

#include <atomic>
#include "api/service_factory.h"
#include "cfg_var.h"

#include "component_win.h"
#include "service_factory.h"

namespace {

// Stored by vellora_get_interface before it returns the client; component::api() and
// module_handle() read them.
host_api* g_api = nullptr;
HINSTANCE g_module = nullptr;
std::string g_library_path;
std::string g_library_file_name;
// Atomic because services_initialised() may be read from any thread while the main thread changes
// it.
std::atomic<bool> g_services_initialised{false};

class component_client_impl final : public component_client {
public:
    uint32_t get_version() override { return g_component_profile.client_version; }
    service_factory_base* get_service_list() override { return service_factory_list_head(); }
    void get_config(vellora_io::stream_writer* stream, abort_callback& abort) override {
        cfg_write_all(cfg_var::list_head(), *stream, abort);
    }
    void set_config(vellora_io::stream_reader* stream, abort_callback& abort) override {
        cfg_read_all(cfg_var::list_head(), *stream, abort);
    }
    void set_library_path(const char* path, const char* name) override {
        g_library_path = path;
        g_library_file_name = name;
    }
    void services_init(bool initialised) override {
        // The ending hook runs only on a change from initialised to not, and before the flag
        // drops, so the work it finishes still sees services as available.
        if (!initialised && g_services_initialised && g_component_profile.on_services_ending)
            g_component_profile.on_services_ending();
        g_services_initialised = initialised;
    }
    bool is_debug() override { return false; }
};

// One static client object; every entry call returns this same object.
component_client_impl g_client;

}  // namespace

namespace component {
host_api* api() { return g_api; }
HINSTANCE module_handle() { return g_module; }
const std::string& library_path() { return g_library_path; }
const std::string& library_file_name() { return g_library_file_name; }
bool services_initialised() { return g_services_initialised; }
}  // namespace component

extern "C" __declspec(dllexport) component_client* vellora_get_interface(host_api* api, HINSTANCE module) {
    // A later call overwrites the stored api and module.
    g_api = api;
    g_module = module;
    return &g_client;
}

/*
 * Loads component DLLs and keeps those that start. load opens the library and checks for the entry
 * export. It then runs start inside both a C++ failure catcher and a structured-exception guard.
 * Any failure message drops the component's services and discards its record. unload_all saves the
 * configuration of all components and shuts their services down, then removes their services and
 * destroys their records in reverse order.
 */
#include "component_loader.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "frame/api/componentversion.h"
#include "frame/memory_stream.h"
#include "frame/seh_guard_win.h"
#include "frame/utf16_win.h"

namespace {

// start accepts client versions in this range, both ends included.
constexpr uint32_t kOldestClientVersion = component_client_version_porter;
constexpr uint32_t kNewestClientVersion = component_client_version_upkeep;

// Describes a structured exception raised while a component starts, so the host can
// skip the component instead of crashing. Filled by the filter before unwinding.
thread_local std::string t_fault;

// Runs as the guard's filter, before unwinding, and returns EXCEPTION_EXECUTE_HANDLER. The guard
// then unwinds and reports a fault, and the process is not ended.
LONG WINAPI component_fault_filter(EXCEPTION_POINTERS* info) {
    char text[96];
    const EXCEPTION_RECORD& r = *info->ExceptionRecord;
    // An escaped C++ exception carries its message pointer as the first argument, and the text is
    // copied here, before unwinding.
    if (r.ExceptionCode == kEscapedCppExceptionCode && r.NumberParameters >= 1) {
        t_fault = reinterpret_cast<const char*>(r.ExceptionInformation[0]);
    } else {
        std::snprintf(text, sizeof text, "structured exception %08lX at %p",
                      static_cast<unsigned long>(r.ExceptionCode), r.ExceptionAddress);
        t_fault = text;
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

std::string system_message(DWORD code) { return exception_win32(code).what(); }

// When there is no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
// is used.
std::string file_name_of(const std::wstring& path) { return wide_to_utf8(path.substr(path.find_last_of(L"\\/") + 1)); }

// Instantiates every file-check factory in the component's list, and any one that rejects the path
// fails the check. With no check factory, the answer is true.
bool passes_file_check(service_factory_base* head, const std::string& path) {
    for (service_factory_base* f = head; f; f = f->get_next()) {
        if (f->get_class_guid() != component_file_check::class_guid) continue;
        auto check =
            service_ptr_t<component_file_check>::adopt(static_cast<component_file_check*>(f->instance_create()));
        if (check && !check->is_file_name_valid(path.c_str())) return false;
    }
    return true;
}

}  // namespace

component_loader::component_loader(host_api& api, service_registry& registry, config_store& configuration,
                                   report_line report)
    : m_api(api), m_registry(registry), m_configuration(configuration), m_report(std::move(report)) {}

void component_loader::load_folder(const std::wstring& folder) {
    std::vector<std::wstring> paths;
    WIN32_FIND_DATAW found;
    find_handle_t search(FindFirstFileW((folder + L"\\*.dll").c_str(), &found));
    if (!search) {
        m_report("No components found in " + wide_to_utf8(folder));
        return;
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) paths.push_back(folder + L"\\" + found.cFileName);
    } while (FindNextFileW(search.get(), &found));
    // wstring ordering is ordinal and case-sensitive, so "B.dll" loads before "a.dll", whatever
    // order the file system lists them in.
    std::sort(paths.begin(), paths.end());
    for (const std::wstring& path : paths) load(path);
}

bool component_loader::load(const std::wstring& path) {
    auto component = std::make_unique<loaded_component>();
    component->path = path;
    component->file_name = file_name_of(path);
    const std::string& name = component->file_name;

    // LOAD_WITH_ALTERED_SEARCH_PATH resolves the DLL's dependencies from its own folder first.
    component->module.reset(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!component->module) {
        m_report("Failed to load " + name + ": " + system_message(GetLastError()));
        return false;
    }
    if (!GetProcAddress(component->module.get(), VELLORA_ENTRY_NAME)) {
        m_report("Skipped " + name + ": not a component (no " VELLORA_ENTRY_NAME " export)");
        return false;
    }

    std::optional<std::string> failure;
    // Cleared so that a message left by an earlier fault on this thread is not taken for this one.
    t_fault.clear();
    // A C++ exception from start becomes the message in `failure`. A structured exception goes
    // through component_fault_filter and makes the guard return nonzero, and the filter's text
    // then replaces the message.
    int faulted = run_seh_guarded([&] { failure = failure_of([&] { start(*component); }); }, component_fault_filter);
    if (faulted) failure = t_fault;
    // An empty message counts as success.
    if (failure && !failure->empty()) {
        m_report("Failed to start " + name + ": " + *failure);
        // Drops whatever start registered under this component's address before it failed.
        m_registry.remove_owner(component.get());
        return false;
    }
    m_components.push_back(std::move(component));
    return true;
}

// Throws a message for everything that makes the component unusable.
void component_loader::start(loaded_component& component) {
    auto entry = reinterpret_cast<vellora_get_interface_fn>(
        reinterpret_cast<void*>(GetProcAddress(component.module.get(), VELLORA_ENTRY_NAME)));
    // The entry point receives the host API and the component's own module handle.
    component_client* client = entry(&m_api, component.module.get());
    if (!client) throw message_exception("the entry point returned no client");
    uint32_t version = client->get_version();
    if (version < kOldestClientVersion || version > kNewestClientVersion)
        throw message_exception("unsupported client interface version " + std::to_string(version));

    std::string path = wide_to_utf8(component.path);
    // Checked before set_library_path, so a component that rejects its file name is told nothing
    // further.
    if (!passes_file_check(client->get_service_list(), path))
        throw message_exception("the component expects another file name (was the file renamed?)");

    client->set_library_path(path.c_str(), component.file_name.c_str());

    // A missing or unreadable file gives no bytes, so the component reads from an empty stream.
    std::vector<uint8_t> stored = m_configuration.load(component.file_name);
    memory_stream_reader reader(stored);
    abort_callback_dummy abort;
    // A throw while reading does not stop the start. The component keeps what it read, the file is
    // copied aside, and the report names the copy only when copying succeeded.
    if (std::optional<std::string> damage = failure_of([&] { client->set_config(&reader, abort); })) {
        std::wstring copy = m_configuration.keep_damaged_copy(component.file_name);
        m_report("Configuration of " + component.file_name + " is damaged (" + *damage +
                 "): settings read before the damage are kept, the others are defaults" +
                 (copy.empty() ? std::string(".") : "; the damaged file is kept as " + wide_to_utf8(copy) + "."));
    }

    client->services_init(true);
    component.client = client;
    // The component's address is the owner key that remove_owner uses later.
    m_registry.add_factories(client->get_service_list(), &component);
}

void component_loader::save_configuration(loaded_component& component) {
    memory_stream_writer writer;
    abort_callback_dummy abort;
    // A throw from get_config or from save is reported. Because save replaces the file atomically,
    // the stored file stays as it was.
    std::optional<std::string> failure = failure_of([&] {
        component.client->get_config(&writer, abort);
        m_configuration.save(component.file_name, writer.data());
    });
    if (failure)
        m_report("Could not save the configuration of " + component.file_name + ": " + *failure +
                 "; the stored settings are unchanged.");
}

void component_loader::unload_all() {
    for (auto& component : m_components) {
        save_configuration(*component);
        // Every component gets services_init(false) before any service is removed.
        component->client->services_init(false);
    }
    // Last loaded first, the reverse of registration order.
    for (auto it = m_components.rbegin(); it != m_components.rend(); ++it) m_registry.remove_owner(it->get());
    while (!m_components.empty()) m_components.pop_back();
}

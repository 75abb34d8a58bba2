// "cust": the values of other components, one member per stats_provider that has
// description lines and writes something.
#include <optional>

#include "frame/api/shared_win.h"
#include "frame/api/stats_provider.h"
#include "frame/console.h"
#include "frame/service_lookup.h"
#include "provider_values.h"
#include "stats_sections_win.h"
#include "upkeep/checking/console_line.h"

namespace {

// A provider that breaks the writer's contract is a defect in another component's
// code: it takes the host's crash path.
void contract_violation(const char* message) {
    uOutputDebugString(message);
    uBugCheck();
}

void report_failure(const std::optional<guid>& id, size_t position, const char* what) {
    const std::string provider = id ? id->to_text() : "number " + std::to_string(position + 1);
    console::print(autoupdate_line("Statistics provider " + provider + " failed, its values are left out: " + what));
}

// A provider that throws costs only its own member, never the whole check.
void collect_one(JSONValue& cust, stats_provider& provider, size_t position) {
    std::optional<guid> id;
    try {
        if (provider.get_line_count() == 0) return;
        guid provider_id;
        provider.get_guid(provider_id);
        id = provider_id;
        provider_values_writer writer(&contract_violation);
        provider.collect(writer);
        if (writer.values()) cust.objectSet(provider_key(provider_id).c_str(), writer.values());
    } catch (const std::exception& e) {
        report_failure(id, position, e.what());
    } catch (...) {
        report_failure(id, position, "unknown exception");
    }
}

}  // namespace

void collect_provider_values(JSONValue& cust) {
    uCallStackTracker marker("cust");
    size_t position = 0;
    for_each_service<stats_provider>(
        [&](const service_ptr_t<stats_provider>& provider) { collect_one(cust, *provider, position++); });
}

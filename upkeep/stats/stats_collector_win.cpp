#include "frame/api/shared_win.h"
#include "stats_collector.h"
#include "stats_sections_win.h"

JSONValuePtr AUStats::Collect() {
    uCallStackTracker marker("AUStats");
    JSONValuePtr result = JSONValue::newObject();
    JSONValuePtr hw = JSONValue::newObject(), os = JSONValue::newObject(), vl = JSONValue::newObject(),
                 cust = JSONValue::newObject();
    result->objectSet(stats_member::kHardware, hw);
    result->objectSet(stats_member::kSystem, os);
    result->objectSet(stats_member::kPlayer, vl);
    result->objectSet(stats_member::kCustom, cust);

    collect_hardware(*hw);
    // Loaded for the system's and the host process's counters; optional, like its
    // members. The host-use section frees it once done with it.
    module_t psapi(LoadLibraryW(L"psapi.dll"));
    collect_system(*os, psapi.get());
    collect_host_use(*vl, psapi);
    collect_provider_values(*cust);
    return result;
}

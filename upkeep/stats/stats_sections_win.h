// The four sections of the statistics object, each measured by its own file, and the
// small helpers they share. Main thread; each section leaves out the members whose
// source failed (stats_collector.h tells what throws).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "frame/handles_win.h"
#include "protocol/json_value.h"
#include "protocol/statistics_members.h"

// "hw": processor, power capabilities, screens, system disk.
void collect_hardware(JSONValue& hw);
// "os": version, time zone, affinity, DEP, process and memory counts, uptime,
// accessibility and language settings. `psapi` may be null (its members are left out).
void collect_system(JSONValue& os, HMODULE psapi);
// "vl": how the host is installed and used, and the notifier's own settings. Frees
// `psapi` right after the process memory values.
void collect_host_use(JSONValue& vl, module_t& psapi);
// "cust": the values of other components' stats_providers.
void collect_provider_values(JSONValue& cust);

// Writes a listed member (protocol/statistics_members.h) into its section's object;
// the member's type takes only a value of its kind.
namespace stats_member = statistics_members;
inline void set_member(JSONValue& object, const stats_member::integer_member& member, int64_t value) {
    object.objectSet(member.name, JSONValue::newInteger(value));
}
inline void set_member(JSONValue& object, const stats_member::boolean_member& member, bool value) {
    object.objectSet(member.name, JSONValue::newBoolean(value));
}
inline void set_member(JSONValue& object, const stats_member::text_member& member, const std::string& value) {
    object.objectSet(member.name, JSONValue::newString(value));
}
inline void set_member(JSONValue& object, const stats_member::hidden_updates_member& member,
                       const JSONValuePtr& pairs) {
    object.objectSet(member.name, pairs);
}

// A function that `module` may export, or nullptr; F is its pointer type.
template <class F>
F optional_function(HMODULE module, const char* name) {
    if (!module) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

/*
 * Keeps one connected settings pointer; settings_in_use throws rather than handing out a null
 * reference.
 */
#include "upkeep/settings/upkeep_settings.h"

#include "frame/api/exceptions.h"

namespace {
upkeep_settings* g_settings = nullptr;
}  // namespace

void connect_upkeep_settings(upkeep_settings* settings) { g_settings = settings; }

upkeep_settings& settings_in_use() {
    if (!g_settings) throw exception_bug_check();
    return *g_settings;
}

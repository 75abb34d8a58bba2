/*
 * Builds the user-facing list of what the statistics contain. It starts with a fixed text for the
 * notifier's own hw, os and vl members, then adds each stats_provider that has description lines,
 * with the provider's name indented two spaces and its lines four. Providers with no lines are
 * skipped. The "Other components" heading is added once, before the first listed provider, so with
 * none the result is the fixed part alone.
 */
#include "upkeep/stats/stat_list.h"

#include "frame/api/stats_provider.h"
#include "frame/scope_marker.h"
#include "frame/service_lookup.h"

// Hand-written and not generated from the collectors, so adding or removing a member needs a
// matching edit here; every line ends in CRLF.
const char kStatListFixedPart[] =
    "== Hardware ==\r\n"
    "  Processor manufacturer, model, supported features\r\n"
    "  Lid switch available\r\n"
    "  Hibernation available\r\n"
    "  UPS/battery present\r\n"
    "  CPU throttling available\r\n"
    "  Display count\r\n"
    "  Primary screen size\r\n"
    "  Total virtual screen size\r\n"
    "  Total/free capacity of the primary (system) disk\r\n"
    "\r\n"
    "== Operating System ==\r\n"
    "  Windows version and edition\r\n"
    "  Time zone\r\n"
    "  System/application affinity (CPU count)\r\n"
    "  DEP (Data Execution Prevention) status\r\n"
    "  Total number of running processes/threads\r\n"
    "  Total/available physical memory (RAM)\r\n"
    "  System uptime\r\n"
    "  Screen reader presence\r\n"
    "  Font smoothing (off/basic/ClearType)\r\n"
    "  System code page\r\n"
    "  System/user default language\r\n"
    "  System/user default UI language\r\n"
    "\r\n"
    "== Vellora ==\r\n"
    "  Portable mode enabled\r\n"
    "  Multi-user configuration (profile folder is installation folder or not)\r\n"
    "  Type of drive where Vellora is installed\r\n"
    "  Type of drive where configuration is stored\r\n"
    "  Current/peak working set size (memory usage)\r\n"
    "  Current/peak page (swap) file usage\r\n"
    "  Process uptime\r\n"
    "  Running under administrator account or if it can be elevated\r\n"
    "  Main window size\r\n"
    "  Main window visibility\r\n"
    "  Media library size (item count)\r\n"
    "  Playlist count\r\n"
    "  Min/max/average playlist size\r\n"
    "  Number of locked playlists (autoplaylists etc.)\r\n"
    "  Auto update interval\r\n"
    "  Hidden updates\r\n"
    "  Read-only components folder - automatic updating disabled\r\n";

void AUStatList(std::string& out) {
    scope_marker marker("AUStatList");
    // Assignment discards whatever `out` held before.
    out = kStatListFixedPart;
    // Set on the first provider with lines, so the heading is written at most once.
    bool heading = false;
    for_each_service<stats_provider>([&](const service_ptr_t<stats_provider>& provider) {
        const size_t lines = provider->get_line_count();
        if (lines == 0) return;
        if (!heading) {
            out += "\r\n== Other components ==\r\n";
            heading = true;
        }
        out += "  ";
        out += provider->get_name();
        out += ":\r\n";
        for (size_t i = 0; i < lines; ++i) {
            out += "    ";
            out += provider->get_line(i);
            out += "\r\n";
        }
    });
}

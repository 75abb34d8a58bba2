/*
 * Composes the host's version text: Wine's three pieces joined with fixed separators, or the
 * dotted Windows version plus an optional service pack and architecture suffix.
 */
#include "version_text.h"

const char kWineUnknownVersion[] = "wine (unknown version)";

std::string wine_version_text(const char* build, const char* system_name, const char* release) {
    // A null piece counts as empty, so both separators always appear even when a piece is missing.
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    return text(build) + ", on: " + text(system_name) + " / " + text(release);
}

std::string windows_version_text(uint32_t major, uint32_t minor, uint32_t build, const std::string& service_pack,
                                 uint16_t architecture) {
    std::string out = "Windows " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
    if (!service_pack.empty()) out += " " + service_pack;
    switch (architecture) {
    case 0: out += " x86"; break;
    case 6: out += " IA64"; break;
    case 9: out += " x64"; break;
    default: break;
    }
    return out;
}

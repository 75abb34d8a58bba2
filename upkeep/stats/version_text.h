// "ver": the text that names the system the host runs on. Portable: the pieces come
// in as the system calls report them.
#pragma once

#include <cstdint>
#include <string>

// Under Wine: "<build>, on: <system name> / <release>".
std::string wine_version_text(const char* build, const char* system_name, const char* release);
// Wine whose version functions are missing.
extern const char kWineUnknownVersion[];

// "Windows <major>.<minor>.<build>", then " <service pack>" when there is one, then
// " x86", " IA64" or " x64" for processor architecture 0, 6 or 9 (nothing for others).
std::string windows_version_text(uint32_t major, uint32_t minor, uint32_t build, const std::string& service_pack,
                                 uint16_t architecture);

// "os": the system's version, time zone, processors, DEP policy, process and memory
// counts, uptime, accessibility and language settings.
#include <windows.h>
#include <psapi.h>

#include <cstring>

#include "frame/bug_check_win.h"
#include "frame/utf16_win.h"
#include "stats_sections_win.h"
#include "uptime_rules.h"
#include "version_text.h"

namespace {

// The shipped 32-bit build passes the sizes the system expects there; the 64-bit
// build passes its own.
static_assert(sizeof(void*) != 4 || sizeof(PERFORMANCE_INFORMATION) == 56, "32-bit performance information");
// The basic structure's size is passed, so GetVersionExW fills only the basic fields read below.
static_assert(sizeof(OSVERSIONINFOW) == 276, "basic version structure");

constexpr unsigned kMiBShift = 20;
// ppt divides by this value while ppa shifts by kMiBShift; both round down to the same MiB value.
constexpr uint64_t kBytesPerMiB = 1048576;
constexpr ULONG kTimeOfDayClass = 3;  // SystemTimeOfDayInformation
constexpr UINT kGetScreenReader = 70;
constexpr UINT kGetFontSmoothing = 74;
constexpr UINT kGetFontSmoothingType = 0x200A;

// Under Wine, ntdll tells so; the text then names Wine and the system below it.
bool wine_version(std::string& out) {
    // ntdll is already mapped in every process, so it is found without loading it.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return false;
    using build_id_fn = const char*(CDECL*)();
    using host_version_fn = void(CDECL*)(const char** system_name, const char** release);
    auto build_id = optional_function<build_id_fn>(ntdll, "wine_get_build_id");
    auto host_version = optional_function<host_version_fn>(ntdll, "wine_get_host_version");
    // Both exports give the full Wine text. A bare wine_server_call only proves Wine is present,
    // so the text then has no version.
    if (build_id && host_version) {
        const char* system_name = nullptr;
        const char* release = nullptr;
        host_version(&system_name, &release);
        out = wine_version_text(build_id(), system_name, release);
        return true;
    }
    if (optional_function<FARPROC>(ntdll, "wine_server_call")) {
        out = kWineUnknownVersion;
        return true;
    }
    return false;
}

std::string version_text() {
    std::string wine;
    if (wine_version(wine)) return wine;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    // Clears the last error so that a failure does not report an earlier code.
    SetLastError(0);
    if (!GetVersionExW(&version)) throw_last_error();
    SYSTEM_INFO system{};
    // The native variant reports the machine's real architecture, even for a 32-bit process on
    // 64-bit Windows.
    GetNativeSystemInfo(&system);
    return windows_version_text(version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber,
                                wide_to_utf8(version.szCSDVersion), system.wProcessorArchitecture);
}

// Counts the set bits, one per processor in the mask; for example, 0xF gives 4.
int64_t set_bits(DWORD_PTR mask) { return __builtin_popcountll(static_cast<uint64_t>(mask)); }

void add_time_zone(JSONValue& os) {
    TIME_ZONE_INFORMATION zone{};
    // Bias is in minutes, and UTC equals local time plus the bias, so UTC+1 gives -60.
    if (GetTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID)
        set_member(os, stats_member::os::tzb, int64_t{zone.Bias});
}

void add_affinity(JSONValue& os) {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return;
    set_member(os, stats_member::os::pcs, set_bits(process));
    set_member(os, stats_member::os::pcp, set_bits(system));
}

void add_dep_policy(JSONValue& os) {
    // Older systems lack the function, so it is looked up.
    module_t kernel32(LoadLibraryW(L"kernel32.dll"));
    using policy_fn = DEP_SYSTEM_POLICY_TYPE(WINAPI*)();
    if (auto policy = optional_function<policy_fn>(kernel32.get(), "GetSystemDEPPolicy"))
        set_member(os, stats_member::os::dep, int64_t{policy()});
}

void add_performance(JSONValue& os, HMODULE psapi) {
    using performance_fn = BOOL(WINAPI*)(PERFORMANCE_INFORMATION*, DWORD);
    auto performance = optional_function<performance_fn>(psapi, "GetPerformanceInfo");
    if (!performance) return;
    PERFORMANCE_INFORMATION info{};
    info.cb = sizeof info;
    if (!performance(&info, sizeof info)) return;
    // Counts are in pages; for example, 4,194,304 pages of 4,096 bytes give 16,384 MiB.
    const uint64_t page = info.PageSize;
    set_member(os, stats_member::os::ppc, int64_t{info.ProcessCount});
    set_member(os, stats_member::os::ptc, int64_t{info.ThreadCount});
    set_member(os, stats_member::os::ppt, static_cast<int64_t>(uint64_t{info.PhysicalTotal} * page / kBytesPerMiB));
    // 64-bit like the total: a 32-bit product wraps with 4 GiB available.
    set_member(os, stats_member::os::ppa, static_cast<int64_t>(uint64_t{info.PhysicalAvailable} * page >> kMiBShift));
}

int64_t system_uptime() {
    using query_fn = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    if (auto query = optional_function<query_fn>(GetModuleHandleW(L"ntdll"), "NtQuerySystemInformation")) {
        // Boot time and current time first; all ones until the query fills them.
        alignas(8) unsigned char buffer[32] = {};
        std::memset(buffer, 0xFF, 16);
        // A negative status means the query failed; the rules function then rejects the reading.
        const LONG status = query(kTimeOfDayClass, buffer, sizeof buffer, nullptr);
        int64_t boot, now;
        // Both values are in 100-nanosecond units: the boot time comes first and the current time
        // second.
        std::memcpy(&boot, buffer, 8);
        std::memcpy(&now, buffer + 8, 8);
        if (auto uptime = system_uptime_from_time_of_day(status, boot, now)) return *uptime;
    }
    // Fallback when the query is unavailable or its reading is rejected; this value is always
    // written.
    return system_uptime_from_tick_count(GetTickCount());
}

void add_display_settings(JSONValue& os) {
    BOOL reader = FALSE;
    // A failed query counts as no screen reader.
    if (!SystemParametersInfoW(kGetScreenReader, 0, &reader, 0)) reader = FALSE;
    set_member(os, stats_member::os::srd, reader != FALSE);
    BOOL smoothing = FALSE;
    int64_t type = 0;
    // The smoothing type is asked for only when smoothing is on, so fst is 0 whenever smoothing is
    // off or unreadable.
    if (SystemParametersInfoW(kGetFontSmoothing, 0, &smoothing, 0) && smoothing) {
        UINT value = 0;
        if (SystemParametersInfoW(kGetFontSmoothingType, 0, &value, 0)) type = value;
    }
    set_member(os, stats_member::os::fst, type);
}

void add_languages(JSONValue& os) {
    // The ANSI code page.
    set_member(os, stats_member::os::acp, int64_t{GetACP()});
    // 16-bit identifiers, without sign extension.
    set_member(os, stats_member::os::sdl, int64_t{GetSystemDefaultLangID()});
    set_member(os, stats_member::os::sduil, int64_t{GetSystemDefaultUILanguage()});
    set_member(os, stats_member::os::udl, int64_t{GetUserDefaultLangID()});
    set_member(os, stats_member::os::uduil, int64_t{GetUserDefaultUILanguage()});
}

}  // namespace

void collect_system(JSONValue& os, HMODULE psapi) {
    set_member(os, stats_member::os::ver, version_text());
    add_time_zone(os);
    add_affinity(os);
    add_dep_policy(os);
    add_performance(os, psapi);
    set_member(os, stats_member::os::upt, system_uptime());
    add_display_settings(os);
    add_languages(os);
}

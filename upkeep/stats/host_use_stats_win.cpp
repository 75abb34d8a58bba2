// "vl": how the host is installed and used (folders, memory, uptime, elevation, main
// window, library and playlists) and the notifier's own settings.
#include <windows.h>
#include <psapi.h>

#include "folder_rules.h"
#include "frame/api/library.h"
#include "frame/api/shared_win.h"
#include "frame/component_win.h"
#include "frame/handles_win.h"
#include "frame/service_lookup.h"
#include "frame/utf16_win.h"
#include "playlist_summary.h"
#include "stats_sections_win.h"
#include "upkeep/checking/update_manager_win.h"
#include "upkeep/checking/upkeep_config.h"
#include "uptime_rules.h"
#include "window_share.h"

namespace {

// On a 32-bit build, the structure filled below must be the 40 bytes that its cb and size argument
// report.
static_assert(sizeof(void*) != 4 || sizeof(PROCESS_MEMORY_COUNTERS) == 40, "32-bit process memory counters");
static_assert(sizeof(WINDOWPLACEMENT) == 44, "window placement");

// This is the only access the token needs, since the token is only queried for TokenElevationType.
constexpr DWORD kTokenQuery = 8;
constexpr DWORD kElevationTypeFull = 2;
constexpr DWORD kElevationTypeLimited = 3;
// These are the uas levels: 3 for full administrator rights, 2 for a limited token that can be
// elevated, and 1 otherwise.
constexpr int64_t kAdministrator = 3, kCanElevate = 2, kStandardUser = 1;

// The folder is reduced to its drive root before GetDriveTypeW, whose DRIVE_* code is stored as
// is.
UINT drive_type(const std::string& folder) { return GetDriveTypeW(utf8_to_wide(drive_root(folder)).c_str()); }

void add_folders(JSONValue& vl) {
    string_sink_std executable, full;
    // The host executable's path is made absolute before its installation folder is derived; if
    // either step fails, idt, muc and cdt are all left out.
    if (!uGetModuleFileName(nullptr, executable) || !uGetFullPathName(executable.get_ptr(), full)) return;
    const std::string installation = installation_folder(full.str());
    const UINT installation_type = drive_type(installation);
    set_member(vl, stats_member::vl::idt, int64_t{installation_type});
    const std::optional<std::string> profile = profile_folder(component::api()->get_profile_path());
    // Without a profile folder, only idt is written.
    if (!profile) return;
    // The comparison ignores case. When the two folders are the same, cdt reuses the installation
    // drive type instead of a second GetDriveTypeW call.
    const bool separate = stricmp_utf8(installation.c_str(), profile->c_str()) != 0;
    set_member(vl, stats_member::vl::muc, separate);
    set_member(vl, stats_member::vl::cdt, int64_t{separate ? drive_type(*profile) : installation_type});
}

void add_process_memory(JSONValue& vl, HMODULE psapi) {
    using memory_fn = BOOL(WINAPI*)(HANDLE, PROCESS_MEMORY_COUNTERS*, DWORD);
    // psapi may be null or lack the export; in either case the four memory members are left out.
    auto memory = optional_function<memory_fn>(psapi, "GetProcessMemoryInfo");
    if (!memory) return;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!memory(GetCurrentProcess(), &counters, sizeof counters)) return;
    set_member(vl, stats_member::vl::wsc, static_cast<int64_t>(counters.WorkingSetSize));
    set_member(vl, stats_member::vl::wsp, static_cast<int64_t>(counters.PeakWorkingSetSize));
    set_member(vl, stats_member::vl::pfc, static_cast<int64_t>(counters.PagefileUsage));
    set_member(vl, stats_member::vl::pfp, static_cast<int64_t>(counters.PeakPagefileUsage));
}

file_time_reading reading(const FILETIME& time) { return {time.dwLowDateTime, time.dwHighDateTime}; }

void add_process_uptime(JSONValue& vl) {
    // A time counts only when the call changed its preset high word.
    FILETIME creation{0, 0xFFFFFFFF}, exit{}, kernel{}, user{}, now{0, 0xFFFFFFFF};
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    GetSystemTimeAsFileTime(&now);
    // Uptime is given in whole seconds, and is left out when either reading kept its preset or
    // creation is not earlier than now.
    if (auto uptime = process_uptime(reading(creation), reading(now)))
        set_member(vl, stats_member::vl::upt, static_cast<int64_t>(*uptime));
}

// Systems without elevation: membership of the administrators group decides.
bool administrators_member(int64_t& out) {
    // The SID has two subauthorities, the built-in domain and its administrators alias, and names
    // the local Administrators group.
    SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
    PSID raw = nullptr;
    if (!AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &raw))
        return false;
    // The allocated SID goes to sid_t before the next call that can return early.
    sid_t administrators(raw);
    BOOL member = FALSE;
    // A null token checks the calling thread's effective token.
    if (!CheckTokenMembership(nullptr, administrators.get(), &member)) return false;
    out = member ? kAdministrator : kStandardUser;
    return true;
}

void add_elevation(JSONValue& vl) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), kTokenQuery, &raw)) return;
    kernel_handle_t token(raw);
    DWORD type = 0, size = 0;
    int64_t level;
    if (GetTokenInformation(token.get(), TokenElevationType, &type, sizeof type, &size)) {
        level = type == kElevationTypeFull      ? kAdministrator
                : type == kElevationTypeLimited ? kCanElevate
                                                : kStandardUser;
    } else if (GetLastError() != ERROR_INVALID_PARAMETER || !administrators_member(level)) {
        return;
    }
    set_member(vl, stats_member::vl::uas, level);
}

void add_main_window(JSONValue& vl) {
    const HWND window = component::api()->get_main_window();
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (GetWindowPlacement(window, &placement)) {
        main_window_geometry geometry;
        geometry.show_command = placement.showCmd;
        geometry.flags = placement.flags;
        const RECT& normal = placement.rcNormalPosition;
        geometry.normal_position = {normal.left, normal.top, normal.right, normal.bottom};
        RECT rect;
        // A minimised window's rectangle is not its working size, so only the normal position is
        // passed then.
        if (!is_minimised(placement.showCmd) && GetWindowRect(window, &rect))
            geometry.window_rect = screen_rect{rect.left, rect.top, rect.right, rect.bottom};
        geometry.virtual_width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        geometry.virtual_height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        if (auto share = main_window_share(geometry)) set_member(vl, stats_member::vl::mws, *share);
    }
    // mwv ranges from 0 to 3: it adds 2 when the window is not minimised and 1 when it is visible.
    // For example, visible and restored gives 3, and minimised but visible gives 1.
    set_member(vl, stats_member::vl::mwv, int64_t{(IsIconic(window) ? 0 : 2) + (IsWindowVisible(window) ? 1 : 0)});
}

void add_library_and_playlists(JSONValue& vl) {
    {
        // The library hands out its items only as a list; the list goes right after
        // it has been counted.
        metadb_handle_list_impl items;
        // lookup_exactly_one throws when the library service is missing or duplicated, which
        // aborts the whole collection.
        lookup_exactly_one<library_manager>()->get_all_items(items);
        set_member(vl, stats_member::vl::mlc, static_cast<int64_t>(items.get_count()));
    }
    service_ptr_t<playlist_manager> playlists = lookup_exactly_one<playlist_manager>();
    playlist_summary summary;
    const size_t count = playlists->get_playlist_count();
    // Each playlist's item count is narrowed to uint32_t before it is summed.
    for (size_t i = 0; i < count; ++i)
        summary.add(static_cast<uint32_t>(playlists->playlist_get_item_count(i)),
                    playlists->playlist_lock_is_present(i));
    set_member(vl, stats_member::vl::plc, summary.count());
    set_member(vl, stats_member::vl::plmin, summary.smallest());
    set_member(vl, stats_member::vl::plmax, summary.largest());
    set_member(vl, stats_member::vl::plavg, summary.average());
    set_member(vl, stats_member::vl::pllck, summary.locked());
}

void add_update_settings(JSONValue& vl) {
    set_member(vl, stats_member::vl::aui, int64_t{cfg_check_interval_hours.get_value()});
    JSONValuePtr hidden = JSONValue::newArray();
    // Each hidden update becomes a two-element array [file name, version] inside the auh array.
    for (const auto& [file_name, version] : cfg_hidden_updates.get()) {
        JSONValuePtr entry = JSONValue::newArray();
        entry->arrayAppend(JSONValue::newString(file_name));
        entry->arrayAppend(JSONValue::newString(version));
        hidden->arrayAppend(entry);
    }
    set_member(vl, stats_member::vl::auh, hidden);
    set_member(vl, stats_member::vl::aud, AUM::instance().updating_disabled());
}

}  // namespace

void collect_host_use(JSONValue& vl, module_t& psapi) {
    set_member(vl, stats_member::vl::pme, component::api()->is_portable_mode_enabled());
    add_folders(vl);
    add_process_memory(vl, psapi.get());
    // Process memory is the last user of psapi, after collect_system, so it must be read before
    // this reset.
    psapi.reset();
    add_process_uptime(vl);
    add_elevation(vl);
    add_main_window(vl);
    add_library_and_playlists(vl);
    add_update_settings(vl);
}

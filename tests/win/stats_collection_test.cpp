// The statistics object of real collections: vel_upkeep.dll in the reference host
// sends a consenting check to a loopback recorder, which reads "s" off the wire.
#include "request_recorder.h"

#include <gtest/gtest.h>
#include <cpuid.h>

#include <functional>
#include <map>
#include <set>

#include "frame/api/library.h"
#include "frame/service_factory.h"
#include "test_support.h"
#include "tests/support/stream_bytes.h"
#include "wine_drive.h"

namespace {

const guid kInterval = guid::parse("{7EEE13A4-654B-4C14-AFE0-6CEC024839C1}");
const guid kLastCheck = guid::parse("{B45F74A9-A965-41E6-8E81-00B2119C095D}");
const guid kHidden = guid::parse("{1FB50F4F-1BD4-4F01-B065-D227F67FDA62}");
const guid kConsent = guid::parse("{89CFC434-E4FB-4707-93EC-E868D2F1614A}");
constexpr char kCheckMenu[] = "Check for updates...";
// The recorder answers every check with this failure.
constexpr char kCheckLine[] = "[Autoupdate] I/O error: HTTP error 500 Internal Server Error";

uint64_t now_file_time() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

// Consent given, the last check just now (so no automatic check starts), and the
// given interval and hidden updates.
std::vector<uint8_t> consenting_stream(int32_t interval, const std::map<std::string, std::string>& hidden) {
    using namespace stream_bytes;
    bytes map = u32(static_cast<uint32_t>(hidden.size()));
    for (const auto& [k, v] : hidden)
        map = cat({map, u32(static_cast<uint32_t>(k.size())), text(k), u32(static_cast<uint32_t>(v.size())), text(v)});
    return cat({record(kConsent, u32(1)), record(kHidden, map), record(kLastCheck, u64(now_file_time())),
                record(kInterval, u32(static_cast<uint32_t>(interval)))});
}

// Until the host offers them: a library of `size` items and playlists of given sizes.
class test_track : public metadb_handle {
public:
    const char* get_path() override { return "file://C:\\music\\a.mp3"; }
    uint32_t get_subsong_index() override { return 0; }
};
class test_library : public library_manager {
public:
    size_t size = 0;
    void get_all_items(metadb_handle_list& out) override {
        for (size_t i = 0; i < size; ++i) out.add_item(&m_track);
    }

private:
    service_impl_single_t<test_track> m_track;
};
class test_playlists : public playlist_manager {
public:
    std::vector<std::pair<size_t, bool>> lists;
    size_t get_playlist_count() override { return lists.size(); }
    size_t playlist_get_item_count(size_t i) override { return lists[i].first; }
    bool playlist_lock_is_present(size_t i) override { return lists[i].second; }
};

struct stats_run {
    int32_t interval = 24;
    std::map<std::string, std::string> hidden;
    bool show_window = false;
    bool read_only_component = false;
    // The profile folder; empty: one in the scratch folder.
    std::wstring profile;
    // Called with the host's main window before the check starts.
    std::function<void(HWND)> place_window;
};

struct stats_result {
    JSONValuePtr stats;  // the request's "s"
    std::vector<std::string> lines;
};

// The statistics of one consenting manual check in an in-process host.
stats_result collect(const stats_run& run) {
    scratch_folder scratch;
    copy_components(scratch.sub(L"components"), {L"vel_upkeep.dll"});
    if (run.read_only_component)
        SetFileAttributesW(scratch.sub(L"components\\vel_upkeep.dll").c_str(), FILE_ATTRIBUTE_READONLY);
    const std::wstring profile = run.profile.empty() ? scratch.sub(L"profile") : run.profile;
    CreateDirectoryW(profile.c_str(), nullptr);
    CreateDirectoryW((profile + L"\\configuration").c_str(), nullptr);
    write_file(profile + L"\\configuration\\vel_upkeep.dll.cfg", consenting_stream(run.interval, run.hidden));

    request_recorder recorder;
    host_options options = test_host_options(scratch.sub(L"components"), profile);
    options.show_window = run.show_window;
    options.script_dialogs = true;
    options.http_mappings = {L"updates.tendwell.test:80=127.0.0.1:" + std::to_wstring(recorder.port())};
    options.actions = {
        {host_action::run_menu, 0, kCheckMenu}, {host_action::wait_console, 60000, kCheckLine}, {host_action::quit}};
    stats_result result;
    {
        host h(options);
        service_impl_single_t<test_library> library;
        service_impl_single_t<test_playlists> playlists;
        h.registry().add_instance(library_manager::class_guid, &library);
        h.registry().add_instance(playlist_manager::class_guid, &playlists);
        h.start();
        if (run.place_window) run.place_window(h.main_window_handle());
        h.run();
        result.lines = h.console().lines();
    }
    SetFileAttributesW(scratch.sub(L"components\\vel_upkeep.dll").c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::vector<recorded_request> requests = recorder.requests();
    if (requests.size() != 1) {
        std::string console;
        for (const std::string& line : result.lines) console += line + "\n";
        ADD_FAILURE() << requests.size() << " requests were sent; the console:\n" << console;
        return result;
    }
    result.stats = request_document(requests[0])->objectMember("s", true);
    return result;
}

std::set<std::string> names_of(const JSONValuePtr& object) {
    std::set<std::string> names;
    for (const auto& member : object->objectMembers()) names.insert(member.first);
    return names;
}

// The wire writes integers beyond 32 bits as decimal text.
int64_t integer(const JSONValuePtr& value) {
    if (value->kind() == JSONValue::String) return std::stoll(value->getString());
    return value->getInteger();
}
int64_t integer(const JSONValuePtr& object, const char* name) { return integer(object->objectMember(name)); }
bool boolean(const JSONValuePtr& object, const char* name) { return object->objectMember(name)->getBoolean(); }
std::string text(const JSONValuePtr& object, const char* name) { return object->objectMember(name)->getString(); }

int64_t set_bits(DWORD_PTR mask) { return __builtin_popcountll(static_cast<uint64_t>(mask)); }

TEST(StatsCollection, EveryMemberOfARealCollection) {
    const stats_result r = collect({});
    ASSERT_TRUE(r.stats);
    EXPECT_EQ((std::set<std::string>{"cust", "hw", "os", "vl"}), names_of(r.stats));
    const JSONValuePtr hw = r.stats->objectMember("hw"), os = r.stats->objectMember("os"),
                       vl = r.stats->objectMember("vl");

    // Under Wine with one screen every conditional member of "hw" is there but "vss".
    EXPECT_EQ((std::set<std::string>{"bat", "cft", "cpu", "hib", "lid", "mon", "pss", "sdf", "sdt", "thr", "ups"}),
              names_of(hw));
    unsigned eax, ebx, ecx, edx;
    __cpuid(1, eax, ebx, ecx, edx);
    EXPECT_EQ(static_cast<int64_t>(static_cast<uint64_t>(ecx) << 32 | edx), integer(hw, "cft"));
    EXPECT_FALSE(text(hw, "cpu").empty());
    EXPECT_EQ(std::string::npos, text(hw, "cpu").find("  "));
    ASSERT_EQ(1, GetSystemMetrics(SM_CMONITORS));
    EXPECT_EQ(1, integer(hw, "mon"));
    EXPECT_EQ(std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN)),
              text(hw, "pss"));
    ULARGE_INTEGER total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\windows", nullptr, &total, &free));
    EXPECT_EQ(static_cast<int64_t>(total.QuadPart >> 20), integer(hw, "sdt"));
    EXPECT_NEAR(static_cast<double>(free.QuadPart >> 20), static_cast<double>(integer(hw, "sdf")), 256);

    EXPECT_EQ((std::set<std::string>{"acp", "dep", "fst", "pcp", "pcs", "ppa", "ppc", "ppt", "ptc", "sdl", "sduil",
                                     "srd", "tzb", "udl", "uduil", "upt", "ver"}),
              names_of(os));
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    EXPECT_EQ(zone.Bias, integer(os, "tzb"));
    DWORD_PTR process_mask = 0, system_mask = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask);
    EXPECT_EQ(set_bits(process_mask), integer(os, "pcs"));
    EXPECT_EQ(set_bits(system_mask), integer(os, "pcp"));
    EXPECT_GE(integer(os, "dep"), 0);
    EXPECT_LE(integer(os, "dep"), 3);
    EXPECT_GE(integer(os, "ppc"), 1);
    EXPECT_GE(integer(os, "ptc"), integer(os, "ppc"));
    MEMORYSTATUSEX memory{sizeof memory};
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    EXPECT_NEAR(static_cast<double>(memory.ullTotalPhys >> 20), static_cast<double>(integer(os, "ppt")), 1);
    EXPECT_GT(integer(os, "ppa"), 0);
    EXPECT_LE(integer(os, "ppa"), integer(os, "ppt"));
    EXPECT_GE(integer(os, "upt"), 0);
    EXPECT_LE(integer(os, "upt"), static_cast<int64_t>(GetTickCount64() / 1000) + 1);
    EXPECT_FALSE(boolean(os, "srd"));
    EXPECT_TRUE(integer(os, "fst") >= 0 && integer(os, "fst") <= 2) << integer(os, "fst");
    EXPECT_EQ(GetACP(), integer(os, "acp"));
    EXPECT_EQ(GetSystemDefaultLangID(), integer(os, "sdl"));
    EXPECT_EQ(GetSystemDefaultUILanguage(), integer(os, "sduil"));
    EXPECT_EQ(GetUserDefaultLangID(), integer(os, "udl"));
    EXPECT_EQ(GetUserDefaultUILanguage(), integer(os, "uduil"));

    EXPECT_EQ((std::set<std::string>{"aud", "auh", "aui", "cdt", "idt", "mlc", "muc", "mws", "mwv", "pfc", "pfp",
                                     "plavg", "plc", "pllck", "plmax", "plmin", "pme", "uas", "upt", "wsc", "wsp"}),
              names_of(vl));
    EXPECT_FALSE(boolean(vl, "pme"));
    EXPECT_GT(integer(vl, "wsc"), 1 << 20);
    EXPECT_GE(integer(vl, "wsp"), integer(vl, "wsc"));
    EXPECT_GT(integer(vl, "pfc"), 0);
    EXPECT_GE(integer(vl, "pfp"), integer(vl, "pfc"));
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimeAsFileTime(&now);
    const auto file_time = [](const FILETIME& t) { return static_cast<int64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
    EXPECT_GE(integer(vl, "upt"), 0);
    EXPECT_LE(integer(vl, "upt"), (file_time(now) - file_time(created)) / 10000000 + 1);
    EXPECT_TRUE(integer(vl, "uas") >= 1 && integer(vl, "uas") <= 3) << integer(vl, "uas");
    EXPECT_EQ(24, integer(vl, "aui"));
    EXPECT_EQ(0u, vl->objectMember("auh")->arraySize());
    EXPECT_FALSE(boolean(vl, "aud"));
    EXPECT_EQ(0u, r.stats->objectMember("cust")->objectMembers().size());
}

TEST(StatsCollection, HiddenUpdatesInStoreOrderAndTheIntervalAsStored) {
    stats_run run;
    run.interval = 336;
    run.hidden = {{"vel_porter.dll", "1.2"}, {"alpha.dll", "1.0"}, {"Zeta.dll", "3 beta"}};
    const stats_result r = collect(run);
    ASSERT_TRUE(r.stats);
    const JSONValuePtr vl = r.stats->objectMember("vl");
    EXPECT_EQ(336, integer(vl, "aui"));
    const JSONValuePtr hidden = vl->objectMember("auh");
    // Ascending byte order of the file names: upper case first.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Zeta.dll", "3 beta"}, {"alpha.dll", "1.0"}, {"vel_porter.dll", "1.2"}};
    ASSERT_EQ(expected.size(), hidden->arraySize());
    for (size_t i = 0; i < expected.size(); ++i) {
        const JSONValuePtr entry = hidden->arrayItem(i);
        ASSERT_EQ(2u, entry->arraySize());
        EXPECT_EQ(expected[i].first, entry->arrayItem(0)->getString());
        EXPECT_EQ(expected[i].second, entry->arrayItem(1)->getString());
    }
}

TEST(StatsCollection, ReadOnlyComponentFileReportsUpdatingDisabled) {
    stats_run run;
    run.read_only_component = true;
    const stats_result r = collect(run);
    ASSERT_TRUE(r.stats);
    EXPECT_TRUE(has_line(r.lines, "[Autoupdate] Component file is read-only, periodic automatic updating is disabled."));
    EXPECT_TRUE(boolean(r.stats->objectMember("vl"), "aud"));
}

int64_t share_of(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    const int64_t area = static_cast<int64_t>(rect.right - rect.left) * (rect.bottom - rect.top);
    return area * 100000 / (GetSystemMetrics(SM_CXVIRTUALSCREEN) * GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TEST(StatsCollection, MainWindowShareAndVisibility) {
    const int screen_width = GetSystemMetrics(SM_CXVIRTUALSCREEN), screen_height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // 640 x 512 of 1280 x 1024 is a fifth; the expected share is read from the window.
    int64_t normal_share = -1;
    const auto place_normal = [&](HWND w) {
        SetWindowPos(w, nullptr, 10, 10, screen_width / 2, screen_height / 2, SWP_NOZORDER | SWP_NOACTIVATE);
        normal_share = share_of(w);
    };
    struct Case {
        const char* what;
        bool show;
        std::function<void(HWND)> place;
        std::function<int64_t()> share;
        int64_t visibility;
    } cases[] = {
        {"visible normal window", true, place_normal, [&] { return normal_share; }, 3},
        {"hidden normal window", false, place_normal, [&] { return normal_share; }, 2},
        {"minimised, restores to maximised", true,
         [](HWND w) {
             ShowWindow(w, SW_MAXIMIZE);
             ShowWindow(w, SW_MINIMIZE);
         },
         [] { return int64_t{100000}; }, 1},
        // Minimised and hidden: the normal position counts.
        {"hidden minimised window", true,
         [&](HWND w) {
             place_normal(w);
             ShowWindow(w, SW_MINIMIZE);
             ShowWindow(w, SW_HIDE);
         },
         [&] { return normal_share; }, 0},
        {"larger than the screen", true,
         [&](HWND w) {
             SetWindowPos(w, nullptr, -50, -50, screen_width + 400, screen_height + 400, SWP_NOZORDER);
         },
         [] { return int64_t{100000}; }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stats_run run;
        run.show_window = c.show;
        run.place_window = c.place;
        const stats_result r = collect(run);
        ASSERT_TRUE(r.stats);
        const JSONValuePtr vl = r.stats->objectMember("vl");
        EXPECT_EQ(c.share(), integer(vl, "mws"));
        EXPECT_EQ(c.visibility, integer(vl, "mwv"));
    }
}

TEST(StatsCollection, VersionTextUnderWineIsTheWineTextAlone) {
    const stats_result r = collect({});
    ASSERT_TRUE(r.stats);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    using build_id_fn = const char*(CDECL*)();
    using host_version_fn = void(CDECL*)(const char**, const char**);
    auto build_id =
        reinterpret_cast<build_id_fn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_build_id")));
    auto host_version =
        reinterpret_cast<host_version_fn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_host_version")));
    ASSERT_TRUE(build_id && host_version);
    const char *system_name = nullptr, *release = nullptr;
    host_version(&system_name, &release);
    const std::string version = text(r.stats->objectMember("os"), "ver");
    EXPECT_EQ(std::string(build_id()) + ", on: " + system_name + " / " + release, version);
    EXPECT_EQ(0u, version.rfind("wine-", 0));
    EXPECT_EQ(std::string::npos, version.find("Windows"));
}

TEST(StatsCollection, ProfileOnAnotherDriveGivesThatDrivesType) {
    scratch_folder scratch;
    // The installation (this program's folder) is on a fixed drive; the profile goes
    // to a removable one.
    ASSERT_EQ(static_cast<UINT>(DRIVE_FIXED), GetDriveTypeW((program_folder().substr(0, 3)).c_str()));
    CreateDirectoryW(scratch.sub(L"removable").c_str(), nullptr);
    wine_drive removable(L'v', scratch.sub(L"removable"), DRIVE_REMOVABLE);
    stats_run run;
    run.profile = removable.root() + L"profile";
    const stats_result r = collect(run);
    ASSERT_TRUE(r.stats);
    const JSONValuePtr vl = r.stats->objectMember("vl");
    EXPECT_FALSE(boolean(vl, "pme"));
    EXPECT_TRUE(boolean(vl, "muc"));
    EXPECT_EQ(DRIVE_FIXED, integer(vl, "idt"));
    EXPECT_EQ(DRIVE_REMOVABLE, integer(vl, "cdt"));
}

}  // namespace

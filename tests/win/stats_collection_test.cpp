// The statistics object of real collections: vel_upkeep.dll in the reference host
// sends a consenting check to a loopback recorder, which reads "s" off the wire.
#include "request_recorder.h"

#include <cpuid.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "frame/handles_win.h"
#include "protocol/statistics_members.h"
#include "test_support.h"
#include "tests/support/stream_bytes.h"
#include "wine_drive.h"

namespace {

// Keys of the notifier's stored setting records; consenting_stream writes one record under each.
const guid kInterval = guid::parse("{7EEE13A4-654B-4C14-AFE0-6CEC024839C1}");
const guid kLastCheck = guid::parse("{B45F74A9-A965-41E6-8E81-00B2119C095D}");
const guid kHidden = guid::parse("{1FB50F4F-1BD4-4F01-B065-D227F67FDA62}");
const guid kConsent = guid::parse("{89CFC434-E4FB-4707-93EC-E868D2F1614A}");
constexpr char kCheckMenu[] = "Check for updates...";
// The recorder answers every check with this failure.
constexpr char kCheckLine[] = "[Autoupdate] I/O error: HTTP error 500 Internal Server Error";

// FILETIME counts 100-nanosecond units since 1601, and its two 32-bit halves are joined into one
// value.
uint64_t now_file_time() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

// Consent given, the last check just now (so no automatic check starts), and the
// given interval and hidden updates.
std::vector<uint8_t> consenting_stream(int32_t interval, const std::map<std::string, std::string>& hidden) {
    using namespace stream_bytes;
    // The hidden map is stored as a count, then each key and each value with its 32-bit length
    // before its text. std::map yields the keys in byte order, so that is the order in the stream.
    bytes map = u32(static_cast<uint32_t>(hidden.size()));
    for (const auto& [k, v] : hidden)
        map = cat({map, u32(static_cast<uint32_t>(k.size())), text(k), u32(static_cast<uint32_t>(v.size())), text(v)});
    // A negative interval is stored as its 32-bit two's complement through the cast.
    return cat({record(kConsent, u32(1)), record(kHidden, map), record(kLastCheck, u64(now_file_time())),
                record(kInterval, u32(static_cast<uint32_t>(interval)))});
}

// One playlist file to write: its name, how many tracks it lists and whether it starts with the
// lock line.
struct playlist_file {
    std::string name;
    size_t items;
    bool locked;
};

struct stats_run {
    // The defaults are what EveryMemberOfARealCollection expects: interval 24, no hidden updates,
    // no extra components, and no library or playlists.
    int32_t interval = 24;
    std::map<std::string, std::string> hidden;
    // Components beside vel_upkeep.dll.
    std::vector<std::wstring> components;
    size_t library_items = 0;
    std::vector<playlist_file> playlists;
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

// Writes one CRLF-ended line per track, after a "#locked" line when locked. For example, locked
// with 2 items and prefix "a" gives "#locked", "C:\Music\a 0.mp3" and "C:\Music\a 1.mp3". Zero
// unlocked items give an empty file.
std::vector<uint8_t> track_list(bool locked, size_t items, const std::string& prefix) {
    std::string text = locked ? "#locked\r\n" : "";
    for (size_t i = 0; i < items; ++i) text += "C:\\Music\\" + prefix + " " + std::to_string(i) + ".mp3\r\n";
    return {text.begin(), text.end()};
}

// The components folder and the profile of a run: the notifier's stored settings, the
// library and the playlists.
void prepare(const stats_run& run, const std::wstring& components, const std::wstring& profile) {
    // vel_upkeep.dll always comes first, then the run's extra components.
    std::vector<std::wstring> names = {L"vel_upkeep.dll"};
    names.insert(names.end(), run.components.begin(), run.components.end());
    copy_components(components, names);
    // The read-only attribute makes the notifier report periodic updating as disabled; collect
    // clears it again afterwards.
    if (run.read_only_component)
        SetFileAttributesW((components + L"\\vel_upkeep.dll").c_str(), FILE_ATTRIBUTE_READONLY);
    CreateDirectoryW(profile.c_str(), nullptr);
    CreateDirectoryW((profile + L"\\configuration").c_str(), nullptr);
    write_file(profile + L"\\configuration\\vel_upkeep.dll.cfg", consenting_stream(run.interval, run.hidden));
    // The library file is written only for a non-zero count, so 0 items means there is no file at
    // all.
    if (run.library_items) write_file(profile + L"\\library.txt", track_list(false, run.library_items, "library"));
    // Likewise, the playlists folder exists only when there are playlists.
    if (!run.playlists.empty()) CreateDirectoryW((profile + L"\\playlists").c_str(), nullptr);
    for (const playlist_file& list : run.playlists)
        write_file(profile + L"\\playlists\\" + utf8_to_wide(list.name) + L".txt",
                   track_list(list.locked, list.items, list.name));
}

// The one request the recorder got, with "s" taken out; a failure otherwise.
JSONValuePtr statistics_sent(request_recorder& recorder, const std::vector<std::string>& console) {
    const std::vector<recorded_request> requests = recorder.requests();
    // Anything but exactly one request is a failure, reported with the host's console so the cause
    // can be seen.
    if (requests.size() != 1) {
        std::string lines;
        for (const std::string& line : console) lines += line + "\n";
        ADD_FAILURE() << requests.size() << " requests were sent; the console:\n" << lines;
        return nullptr;
    }
    // The body's field d is inflated and parsed, and its "s" member is returned.
    return request_document(requests[0])->objectMember("s", true);
}

// The statistics of one consenting manual check in an in-process host.
stats_result collect(const stats_run& run) {
    scratch_folder scratch;
    // An explicit profile, such as one on another drive, replaces the one in the scratch folder.
    const std::wstring profile = run.profile.empty() ? scratch.sub(L"profile") : run.profile;
    prepare(run, scratch.sub(L"components"), profile);

    // Declared before the host, so it outlives the host and still holds the request once the host
    // is gone.
    request_recorder recorder;
    host_options options = test_host_options(scratch.sub(L"components"), profile);
    options.show_window = run.show_window;
    options.script_dialogs = true;
    // Requests for the update server on port 80 go to the recorder's loopback port.
    options.http_mappings = {L"updates.tendwell.test:80=127.0.0.1:" + std::to_wstring(recorder.port())};
    // Runs the check menu, waits up to 60000 ms for the 500 line, then quits.
    options.actions = {
        {host_action::run_menu, 0, kCheckMenu}, {host_action::wait_console, 60000, kCheckLine}, {host_action::quit}};
    stats_result result;
    {
        // The host lives in its own scope, so it has ended before the recorded request is read.
        host h(options);
        script_runner script(h);
        h.start();
        // place_window runs after start and before the script, so the window is already in place
        // when the check collects.
        if (run.place_window) run.place_window(h.main_window_handle());
        script.run();
        result.lines = h.console().lines();
    }
    // Clearing the read-only attribute lets the scratch folder delete the component file, since
    // DeleteFile fails on read-only files.
    SetFileAttributesW(scratch.sub(L"components\\vel_upkeep.dll").c_str(), FILE_ATTRIBUTE_NORMAL);
    result.stats = statistics_sent(recorder, result.lines);
    return result;
}

std::set<std::string> names_of(const JSONValuePtr& object) {
    std::set<std::string> names;
    for (const auto& member : object->objectMembers()) names.insert(member.first);
    return names;
}

// The wire writes integers beyond 32 bits as decimal text.
int64_t integer(const JSONValuePtr& value) {
    // A value sent as a string of digits is parsed back, so "5000000000" gives 5000000000.
    if (value->kind() == JSONValue::String) return std::stoll(value->getString());
    return value->getInteger();
}
int64_t integer(const JSONValuePtr& object, const char* name) { return integer(object->objectMember(name)); }
bool boolean(const JSONValuePtr& object, const char* name) { return object->objectMember(name)->getBoolean(); }
std::string text(const JSONValuePtr& object, const char* name) { return object->objectMember(name)->getString(); }

// Counts the set bits of an affinity mask; for example, 0xF gives 4.
int64_t set_bits(DWORD_PTR mask) { return __builtin_popcountll(static_cast<uint64_t>(mask)); }

namespace members = statistics_members;

// The listed members of `section` (protocol/statistics_members.h), the server's list.
std::set<std::string> listed_names(const char* section) {
    // The server's list for one section: every entry of members::all whose section text matches.
    std::set<std::string> names;
    for (const members::member* m : members::all)
        if (std::string(m->section) == section) names.insert(m->name);
    return names;
}

// Whether a value on the wire has the listed kind; integers beyond 32 bits are digits
// in a string.
bool has_kind(const JSONValuePtr& value, members::kind kind) {
    switch (kind) {
    case members::kind::boolean: return value->kind() == JSONValue::Boolean;
    case members::kind::integer:
        // An integer is accepted either as a JSON integer or as a non-empty string made only of
        // digits and minus signs. So "12345678901" passes, but "1.5" and "" do not.
        return value->kind() == JSONValue::Integer ||
               (value->kind() == JSONValue::String && !value->getString().empty() &&
                value->getString().find_first_not_of("-0123456789") == std::string::npos);
    case members::kind::text: return value->kind() == JSONValue::String;
    case members::kind::hidden_updates: return value->kind() == JSONValue::Array;
    }
    // Reached only for a kind value outside the listed ones.
    return false;
}

// Every member the collector wrote is listed, with the listed kind: a member renamed or
// retyped on one side only fails here rather than being dropped by the server.
void expect_listed_members(const JSONValuePtr& stats) {
    for (const char* section : {members::kHardware, members::kSystem, members::kPlayer}) {
        for (const auto& [name, value] : stats->objectMember(section)->objectMembers()) {
            const members::member* m = members::find(section, name.c_str());
            // An unlisted name is reported and skipped, so every unlisted name shows up in a
            // single run.
            if (!m) {
                ADD_FAILURE() << section << " " << name << " is not listed";
                continue;
            }
            EXPECT_TRUE(has_kind(value, m->type)) << section << " " << name;
        }
    }
}

TEST(StatsCollection, EveryMemberOfARealCollection) {
    const stats_result r = collect({});
    ASSERT_TRUE(r.stats);
    // With default settings and no providers, the object holds exactly these four members.
    EXPECT_EQ((std::set<std::string>{"cust", "hw", "os", "vl"}), names_of(r.stats));
    const JSONValuePtr hw = r.stats->objectMember("hw"), os = r.stats->objectMember("os"),
                       vl = r.stats->objectMember("vl");

    expect_listed_members(r.stats);
    // Under Wine with one screen every listed member is there but "vss".
    std::set<std::string> hardware = listed_names(members::kHardware);
    // erase returns 1 only if "vss" was listed, so this line also checks that the list still has
    // it.
    EXPECT_EQ(1u, hardware.erase(members::hw::vss.name));
    EXPECT_EQ(hardware, names_of(hw));
    unsigned eax, ebx, ecx, edx;
    __cpuid(1, eax, ebx, ecx, edx);
    // CPUID leaf 1: ECX forms the high 32 bits and EDX the low 32 bits of the expected value.
    EXPECT_EQ(static_cast<int64_t>(static_cast<uint64_t>(ecx) << 32 | edx), integer(hw, "cft"));
    EXPECT_FALSE(text(hw, "cpu").empty());
    // The text may hold no run of two spaces.
    EXPECT_EQ(std::string::npos, text(hw, "cpu").find("  "));
    ASSERT_EQ(1, GetSystemMetrics(SM_CMONITORS));
    EXPECT_EQ(1, integer(hw, "mon"));
    // The text is the width, "x", then the height, such as "1280x1024".
    EXPECT_EQ(std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN)),
              text(hw, "pss"));
    ULARGE_INTEGER total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\windows", nullptr, &total, &free));
    // Sizes are compared in MiB (bytes shifted right by 20). Free space can change between the two
    // reads, hence the 256 MiB slack.
    EXPECT_EQ(static_cast<int64_t>(total.QuadPart >> 20), integer(hw, "sdt"));
    EXPECT_NEAR(static_cast<double>(free.QuadPart >> 20), static_cast<double>(integer(hw, "sdf")), 256);

    EXPECT_EQ(listed_names(members::kSystem), names_of(os));
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    // The expected value is the time-zone bias in minutes, as GetTimeZoneInformation reports it.
    EXPECT_EQ(zone.Bias, integer(os, "tzb"));
    DWORD_PTR process_mask = 0, system_mask = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask);
    // Compared with the number of processors in the process's affinity mask and then in the
    // system's.
    EXPECT_EQ(set_bits(process_mask), integer(os, "pcs"));
    EXPECT_EQ(set_bits(system_mask), integer(os, "pcp"));
    EXPECT_GE(integer(os, "dep"), 0);
    EXPECT_LE(integer(os, "dep"), 3);
    EXPECT_GE(integer(os, "ppc"), 1);
    EXPECT_GE(integer(os, "ptc"), integer(os, "ppc"));
    MEMORYSTATUSEX memory{sizeof memory};
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    // Physical memory in MiB, with 1 MiB allowed for rounding.
    EXPECT_NEAR(static_cast<double>(memory.ullTotalPhys >> 20), static_cast<double>(integer(os, "ppt")), 1);
    EXPECT_GT(integer(os, "ppa"), 0);
    EXPECT_LE(integer(os, "ppa"), integer(os, "ppt"));
    EXPECT_GE(integer(os, "upt"), 0);
    // Seconds since the system started, at most one more than GetTickCount64 gives at this point.
    EXPECT_LE(integer(os, "upt"), static_cast<int64_t>(GetTickCount64() / 1000) + 1);
    EXPECT_FALSE(boolean(os, "srd"));
    EXPECT_TRUE(integer(os, "fst") >= 0 && integer(os, "fst") <= 2) << integer(os, "fst");
    // The code page and the four language IDs must equal the system's own values.
    EXPECT_EQ(GetACP(), integer(os, "acp"));
    EXPECT_EQ(GetSystemDefaultLangID(), integer(os, "sdl"));
    EXPECT_EQ(GetSystemDefaultUILanguage(), integer(os, "sduil"));
    EXPECT_EQ(GetUserDefaultLangID(), integer(os, "udl"));
    EXPECT_EQ(GetUserDefaultUILanguage(), integer(os, "uduil"));

    EXPECT_EQ(listed_names(members::kPlayer), names_of(vl));
    EXPECT_FALSE(boolean(vl, "pme"));
    // The value must exceed 1 << 20, which is 1048576, and "wsp" must be at least as large.
    EXPECT_GT(integer(vl, "wsc"), 1 << 20);
    EXPECT_GE(integer(vl, "wsp"), integer(vl, "wsc"));
    EXPECT_GT(integer(vl, "pfc"), 0);
    EXPECT_GE(integer(vl, "pfp"), integer(vl, "pfc"));
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimeAsFileTime(&now);
    const auto file_time = [](const FILETIME& t) {
        return static_cast<int64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
    };
    EXPECT_GE(integer(vl, "upt"), 0);
    // Process lifetime in seconds: FILETIME units are 100 ns, so dividing by 10000000 gives
    // seconds, plus one for rounding.
    EXPECT_LE(integer(vl, "upt"), (file_time(now) - file_time(created)) / 10000000 + 1);
    EXPECT_TRUE(integer(vl, "uas") >= 1 && integer(vl, "uas") <= 3) << integer(vl, "uas");
    // The default stored interval of 24 comes back unchanged.
    EXPECT_EQ(24, integer(vl, "aui"));
    EXPECT_EQ(0u, vl->objectMember("auh")->arraySize());
    EXPECT_FALSE(boolean(vl, "aud"));
    // With no extra components, no provider writes into "cust".
    EXPECT_EQ(0u, r.stats->objectMember("cust")->objectMembers().size());
}

TEST(StatsCollection, HiddenUpdatesInStoreOrderAndTheIntervalAsStored) {
    stats_run run;
    run.interval = 336;
    // These are stored through a std::map, so the stream already holds them in byte order.
    run.hidden = {{"vel_porter.dll", "1.2"}, {"alpha.dll", "1.0"}, {"Zeta.dll", "3 beta"}};
    const stats_result r = collect(run);
    ASSERT_TRUE(r.stats);
    const JSONValuePtr vl = r.stats->objectMember("vl");
    EXPECT_EQ(336, integer(vl, "aui"));
    const JSONValuePtr hidden = vl->objectMember("auh");
    // Ascending byte order of the file names: upper case first.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Zeta.dll", "3 beta"}, {"alpha.dll", "1.0"}, {"vel_porter.dll", "1.2"}};
    // Each entry is a two-item array of file name and version text. 'Z' (0x5A) sorts before 'a'
    // (0x61), which sorts before 'v'.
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
    EXPECT_TRUE(
        has_line(r.lines, "[Autoupdate] Component file is read-only, periodic automatic updating is disabled."));
    // The same read-only state shows up as "aud" true in the statistics.
    EXPECT_TRUE(boolean(r.stats->objectMember("vl"), "aud"));
}

int64_t share_of(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    const int64_t area = static_cast<int64_t>(rect.right - rect.left) * (rect.bottom - rect.top);
    // The share is in units of 1/100000 of the virtual screen, truncated. A 640 x 512 window on
    // 1280 x 1024 gives 327680 * 100000 / 1310720 = 25000.
    return area * 100000 / (GetSystemMetrics(SM_CXVIRTUALSCREEN) * GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TEST(StatsCollection, MainWindowShareAndVisibility) {
    const int screen_width = GetSystemMetrics(SM_CXVIRTUALSCREEN), screen_height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // 640 x 512 of 1280 x 1024 is a fifth; the expected share is read from the window.
    int64_t normal_share = -1;
    const auto place_normal = [&](HWND w) {
        // The window is sized to half the screen each way. The system may adjust that size, so
        // share_of reads the actual rectangle back.
        SetWindowPos(w, nullptr, 10, 10, screen_width / 2, screen_height / 2, SWP_NOZORDER | SWP_NOACTIVATE);
        normal_share = share_of(w);
    };
    // Each case sets whether the window is shown, how it is placed, the expected share (read only
    // after the run) and the expected visibility value.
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
             // Maximising before minimising makes the window restore to maximised, which counts as
             // the whole screen, 100000.
             ShowWindow(w, SW_MAXIMIZE);
             ShowWindow(w, SW_MINIMIZE);
         },
         [] { return int64_t{100000}; }, 1},
        // Minimised and hidden: the normal position counts.
        {"hidden minimised window", true,
         [&](HWND w) {
             // place_normal records the share of the normal position, which stays the expected
             // share while the window is minimised and hidden.
             place_normal(w);
             ShowWindow(w, SW_MINIMIZE);
             ShowWindow(w, SW_HIDE);
         },
         [&] { return normal_share; }, 0},
        {"larger than the screen", true,
         [&](HWND w) { SetWindowPos(w, nullptr, -50, -50, screen_width + 400, screen_height + 400, SWP_NOZORDER); },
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
        // c.share() is called only after collect, because the placement sets normal_share during
        // that run.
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
    // Both functions are exported by ntdll only under Wine, so the assertion below fails
    // elsewhere.
    auto build_id = reinterpret_cast<build_id_fn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_build_id")));
    auto host_version =
        reinterpret_cast<host_version_fn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_host_version")));
    ASSERT_TRUE(build_id && host_version);
    const char *system_name = nullptr, *release = nullptr;
    host_version(&system_name, &release);
    const std::string version = text(r.stats->objectMember("os"), "ver");
    // The expected text is the build id, ", on: ", the system name, " / ", then the release.
    EXPECT_EQ(std::string(build_id()) + ", on: " + system_name + " / " + release, version);
    // rfind at position 0 tests for a prefix, so the text must start with "wine-".
    EXPECT_EQ(0u, version.rfind("wine-", 0));
    EXPECT_EQ(std::string::npos, version.find("Windows"));
}

TEST(StatsCollection, ProfileOnAnotherDriveGivesThatDrivesType) {
    scratch_folder scratch;
    // The installation (this program's folder) is on a fixed drive; the profile goes
    // to a removable one.
    ASSERT_EQ(static_cast<UINT>(DRIVE_FIXED), GetDriveTypeW((program_folder().substr(0, 3)).c_str()));
    CreateDirectoryW(scratch.sub(L"removable").c_str(), nullptr);
    // Drive letter v is mapped to the scratch folder as a removable drive for the length of this
    // scope.
    wine_drive removable(L'v', scratch.sub(L"removable"), DRIVE_REMOVABLE);
    stats_run run;
    run.profile = removable.root() + L"profile";
    const stats_result r = collect(run);
    ASSERT_TRUE(r.stats);
    const JSONValuePtr vl = r.stats->objectMember("vl");
    EXPECT_FALSE(boolean(vl, "pme"));
    // The installation drive must report fixed and the profile's drive removable.
    EXPECT_TRUE(boolean(vl, "muc"));
    EXPECT_EQ(DRIVE_FIXED, integer(vl, "idt"));
    EXPECT_EQ(DRIVE_REMOVABLE, integer(vl, "cdt"));
}

}  // namespace

namespace {

TEST(StatsCollection, LibraryAndPlaylistSizes) {
    struct Case {
        const char* what;
        size_t library;
        std::vector<playlist_file> playlists;
        int64_t count, smallest, largest, average, locked;
    } cases[] = {
        {"no library, no playlists", 0, {}, 0, 0, 0, 0, 0},
        {"3, 10 and 5 items, two locked", 7, {{"a", 3, true}, {"b", 10, false}, {"c", 5, true}}, 3, 3, 10, 6, 2},
        {"empty playlists", 1, {{"empty", 0, false}, {"locked empty", 0, true}}, 2, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stats_run run;
        run.library_items = c.library;
        run.playlists = c.playlists;
        const stats_result r = collect(run);
        ASSERT_TRUE(r.stats);
        const JSONValuePtr vl = r.stats->objectMember("vl");
        // The library count equals the number of track lines written to library.txt.
        EXPECT_EQ(static_cast<int64_t>(c.library), integer(vl, "mlc"));
        EXPECT_EQ(c.count, integer(vl, "plc"));
        EXPECT_EQ(c.smallest, integer(vl, "plmin"));
        EXPECT_EQ(c.largest, integer(vl, "plmax"));
        EXPECT_EQ(c.average, integer(vl, "plavg"));
        EXPECT_EQ(c.locked, integer(vl, "pllck"));
    }
}

// The stats probe component's providers (tests/probe/stats_probe.cpp).
constexpr char kProbeKey[] = "6C6976E1620F4065BDA52887449FF1B9";
// The probe writes this line to the console if it is asked to collect, so the line's absence shows
// that it was not asked.
constexpr char kAskedWithoutLines[] = "stats probe: the provider without lines was asked to collect";

// Sets the misbehaving provider's fault for the scope.
class probe_fault {
public:
    // A host process started with CreateProcessW and no environment block inherits this variable,
    // as the in-process host sees it directly.
    explicit probe_fault(const wchar_t* fault) { SetEnvironmentVariableW(L"VL_STATS_PROBE_FAULT", fault); }
    // Passing null removes the variable, so later tests run without a fault.
    ~probe_fault() { SetEnvironmentVariableW(L"VL_STATS_PROBE_FAULT", nullptr); }
    probe_fault(const probe_fault&) = delete;
    probe_fault& operator=(const probe_fault&) = delete;
};

void expect_probe_values(const JSONValuePtr& cust) {
    // The probe's values sit under kProbeKey in "cust"; the assertion fails if that member is
    // missing.
    const JSONValuePtr probe = cust->objectMember(kProbeKey, true);
    ASSERT_TRUE(probe);
    // Exactly these four values are written, none of them twice under different names.
    EXPECT_EQ((std::set<std::string>{"count", "happy", "name", "twice"}), names_of(probe));
    EXPECT_TRUE(boolean(probe, "happy"));
    EXPECT_EQ(42, integer(probe, "count"));
    EXPECT_EQ("Zo\xC3\xAB", text(probe, "name"));
    // Written twice: the later value.
    EXPECT_EQ(2, integer(probe, "twice"));
}

TEST(StatsCollection, ProvidersWriteUnderTheirKeys) {
    // Clears any fault left in the environment before the run.
    probe_fault none(nullptr);
    stats_run run;
    run.components = {L"vel_stats_probe.dll"};
    const stats_result r = collect(run);
    ASSERT_TRUE(r.stats);
    const JSONValuePtr cust = r.stats->objectMember("cust");
    // The provider without description lines is never asked; the misbehaving one has
    // none while no fault is chosen.
    EXPECT_EQ((std::set<std::string>{kProbeKey}), names_of(cust));
    expect_probe_values(cust);
    EXPECT_FALSE(has_line(r.lines, kAskedWithoutLines));
}

TEST(StatsCollection, ThrowingProviderLosesOnlyItsOwnValues) {
    probe_fault fault(L"throw");
    stats_run run;
    run.components = {L"vel_stats_probe.dll"};
    // Only one provider throws, so the other provider's values must still come through.
    const stats_result r = collect(run);
    // The check still went out, with the other provider's values and nothing of the
    // failed one, though it wrote a value before it threw.
    ASSERT_TRUE(r.stats);
    const JSONValuePtr cust = r.stats->objectMember("cust");
    EXPECT_EQ((std::set<std::string>{kProbeKey}), names_of(cust));
    expect_probe_values(cust);
    // The console names the failed provider by its id, and the check still ends with the 500 line.
    EXPECT_TRUE(has_line(r.lines,
                         "[Autoupdate] Statistics provider {B40E5FFD-AB92-458F-92D1-643B2C3C0A09} failed, its values "
                         "are left out: stats probe: collect failed on purpose"));
    EXPECT_TRUE(has_line(r.lines, kCheckLine));
}

}  // namespace

namespace {

// A run of vlhost.exe as a separate process, under this program as its debugger so
// that its debug output can be read.
struct host_process_run {
    // The child's exit code, its debug strings in order, and the lines of vlhost.log.
    DWORD exit_code = 0;
    std::vector<std::string> debug_output;
    std::vector<std::string> console;  // from vlhost.log in the profile
};

// Wraps the UTF-8 form in double quotes, so a path with spaces stays one argument.
std::string quoted(const std::wstring& text) { return "\"" + wide_to_utf8(text) + "\""; }

std::string debug_string(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
    const size_t units = info.nDebugStringLength;
    // The buffer holds nDebugStringLength units, two bytes each for wide text and one byte
    // otherwise.
    std::vector<char> bytes(units * (info.fUnicode ? 2 : 1));
    SIZE_T read = 0;
    // A failed read gives an empty entry.
    if (!ReadProcessMemory(process, info.lpDebugStringData, bytes.data(), bytes.size(), &read)) return "";
    std::string text = info.fUnicode ? wide_to_utf8(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), units))
                                     : std::string(bytes.data(), units);
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    return text;
}

host_process_run run_host_process(const std::wstring& executable, const std::vector<std::string>& args,
                                  const std::wstring& profile) {
    std::string command = quoted(executable);
    for (const std::string& arg : args) command += " " + arg;
    std::wstring wide = utf8_to_wide(command);
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    host_process_run run;
    // CreateProcessW may write into the command-line buffer, hence &wide[0] of a local copy.
    // DEBUG_ONLY_THIS_PROCESS makes this program the debugger of the child alone, not of processes
    // the child starts.
    if (!CreateProcessW(nullptr, &wide[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "cannot start " << command;
        return run;
    }
    for (bool running = true; running;) {
        DEBUG_EVENT event{};
        // Each wait is limited to 120000 ms. A host that stays silent that long is ended with code
        // 1.
        if (!WaitForDebugEvent(&event, 120000)) {
            ADD_FAILURE() << "the host did not end: " << command;
            TerminateProcess(process.hProcess, 1);
            break;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT:
            run.debug_output.push_back(debug_string(process.hProcess, event.u.DebugString));
            break;
        // Other exceptions go back as not handled, so the child's own handlers still run.
        case EXCEPTION_DEBUG_EVENT:
            // The process handles its own exceptions; only the loader's breakpoint is ours.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        // The debugger receives the image file handles these events carry and has to close them.
        case CREATE_PROCESS_DEBUG_EVENT: CloseHandle(event.u.CreateProcessInfo.hFile); break;
        case LOAD_DLL_DEBUG_EVENT: CloseHandle(event.u.LoadDll.hFile); break;
        case EXIT_PROCESS_DEBUG_EVENT:
            run.exit_code = event.u.ExitProcess.dwExitCode;
            running = false;
            break;
        default: break;
        }
        // Every event must be continued, or the child stays suspended.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The log is read after the child has exited. CR bytes are dropped and each LF ends a line.
    const std::vector<uint8_t> log = read_file(profile + L"\\vlhost.log");
    std::string line;
    for (uint8_t byte : log) {
        if (byte == '\n') {
            run.console.push_back(line);
            line.clear();
        } else if (byte != '\r') {
            line += static_cast<char>(byte);
        }
    }
    return run;
}

// vlhost.exe's arguments for one consenting manual check against the recorder.
std::vector<std::string> check_arguments(const std::wstring& profile, const request_recorder& recorder) {
    // The arguments mirror collect's host options: a hidden window, scripted dialogs, the update
    // host resolved to the recorder, the check menu, a wait for the 500 line, then quit.
    return {"--profile",      quoted(profile),
            "--hidden",       "--script-dialogs",
            "--resolve",      "updates.tendwell.test:80=127.0.0.1:" + std::to_string(recorder.port()),
            "--menu",         quoted(utf8_to_wide(kCheckMenu)),
            "--wait-console", quoted(utf8_to_wide(kCheckLine)),
            "--quit"};
}

TEST(StatsCollection, ProviderBreakingTheWritersContractTakesTheCrashPath) {
    // Each fault name makes the probe break the writer's rules in one way, paired with the debug
    // line expected for it.
    struct Case {
        const wchar_t* fault;
        const char* debug_output;
    } cases[] = {
        {L"empty-name", "bad name length"},
        {L"long-name", "bad name length"},
        {L"bad-utf8", "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wide_to_utf8(c.fault));
        scratch_folder scratch;
        stats_run run;
        run.components = {L"vel_stats_probe.dll"};
        prepare(run, scratch.sub(L"components"), scratch.sub(L"profile"));
        request_recorder recorder;
        // The fault is set before the host starts, so the child inherits it.
        probe_fault fault(c.fault);
        std::vector<std::string> args = check_arguments(scratch.sub(L"profile"), recorder);
        // The components folder goes in front of the check arguments.
        args.insert(args.begin(), {"--components", quoted(scratch.sub(L"components"))});
        const host_process_run result =
            run_host_process(program_folder() + L"\\vlhost.exe", args, scratch.sub(L"profile"));

        EXPECT_EQ(70u, result.exit_code);
        // std::find matches whole entries, so one debug line must equal the expected text exactly.
        EXPECT_NE(result.debug_output.end(),
                  std::find(result.debug_output.begin(), result.debug_output.end(), c.debug_output));
        // The report names the bug check and where it happened; nothing was sent.
        WIN32_FIND_DATAW found;
        // The first file matching crash-*.txt in the profile's crash reports folder is the one
        // read.
        find_handle_t reports(FindFirstFileW(scratch.sub(L"profile\\crash reports\\crash-*.txt").c_str(), &found));
        ASSERT_TRUE(reports);
        const std::vector<uint8_t> bytes = read_file(scratch.sub(L"profile\\crash reports\\") + found.cFileName);
        const std::string report(bytes.begin(), bytes.end());
        EXPECT_NE(std::string::npos, report.find("Bug check")) << report;
        // The report holds the scope path that was open when the bug check happened.
        EXPECT_NE(std::string::npos, report.find("AUGULT::prepare / AUStats / cust")) << report;
        // The bug check came before anything was sent.
        EXPECT_TRUE(recorder.requests().empty());
    }
}

TEST(StatsCollection, PortableProfileInTheInstallationFolder) {
    // vlhost.exe in a folder of its own, its profile that same folder named in
    // another letter case.
    scratch_folder scratch;
    const std::wstring installation = scratch.sub(L"Install");
    CreateDirectoryW(installation.c_str(), nullptr);
    for (const wchar_t* file : {L"vlhost.exe", L"shared.dll"})
        ASSERT_TRUE(CopyFileW((program_folder() + L"\\" + file).c_str(), (installation + L"\\" + file).c_str(), FALSE));
    // On a case-insensitive file system, "INSTALL" names the same folder as "Install", so the
    // profile is the installation folder in another letter case.
    const std::wstring profile = scratch.sub(L"INSTALL");
    // The components go inside the installation folder, which is also the profile.
    prepare({}, installation + L"\\components", profile);
    request_recorder recorder;
    std::vector<std::string> args = check_arguments(profile, recorder);
    // --portable comes first, ahead of the check arguments.
    args.insert(args.begin(), "--portable");
    const host_process_run result = run_host_process(installation + L"\\vlhost.exe", args, profile);
    EXPECT_EQ(0u, result.exit_code);
    // The console comes from vlhost.log, so a failure shows the child's own lines.
    const JSONValuePtr stats = statistics_sent(recorder, result.console);
    ASSERT_TRUE(stats);
    const JSONValuePtr vl = stats->objectMember("vl");
    // A profile inside the installation gives "pme" true and "muc" false, with both drive types
    // fixed.
    EXPECT_TRUE(boolean(vl, "pme"));
    EXPECT_FALSE(boolean(vl, "muc"));
    EXPECT_EQ(DRIVE_FIXED, integer(vl, "idt"));
    EXPECT_EQ(DRIVE_FIXED, integer(vl, "cdt"));
}

}  // namespace

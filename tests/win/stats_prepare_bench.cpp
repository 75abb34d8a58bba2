// Benchmark, not a test: the main-thread time of starting an update check (building
// the request document, and with consent the statistics, then starting the worker) in
// an in-process host with a large media library and many playlists, and the cost of
// the statistics' sources measured one by one in the same process.
//
// Usage: stats_prepare_bench [LIBRARY_ITEMS [PLAYLISTS [ITEMS_PER_PLAYLIST [RUNS]]]]
// (defaults 100000, 1000, 100, 7)
#include <winsock2.h>
#include <windows.h>
#include <cpuid.h>
#include <powrprof.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "frame/api/componentversion.h"
#include "frame/api/library.h"
#include "request_recorder.h"
#include "test_support.h"
#include "tests/support/stream_bytes.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Converts the steady-clock interval from `start` to now into fractional milliseconds, so
// sub-millisecond costs remain visible.
double milliseconds_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

void write_text(const std::wstring& path, const std::string& text) { write_file(path, {text.begin(), text.end()}); }

// Builds the upkeep component's configuration stream from two GUID-keyed records: the consent
// value as 32 bits and the current system time as 64 bits.
std::vector<uint8_t> stream_with_consent(int32_t consent) {
    using namespace stream_bytes;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME splits its count of 100-nanosecond intervals into two 32-bit halves, so the high
    // half is shifted up and OR-ed with the low half.
    const uint64_t time = static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
    return cat({record(guid::parse("{89CFC434-E4FB-4707-93EC-E868D2F1614A}"), u32(static_cast<uint32_t>(consent))),
                record(guid::parse("{B45F74A9-A965-41E6-8E81-00B2119C095D}"), u64(time))});
}

struct bench_setup {
    size_t library_items, playlists, items_per_playlist;
};

// Writes a profile with one library line per item and one file per playlist. Example: library item
// 250 becomes "C:\Music\Artist 2\Track 250.mp3", because the artist number is i / 100.
void write_media(const std::wstring& profile, const bench_setup& setup) {
    CreateDirectoryW(profile.c_str(), nullptr);
    CreateDirectoryW((profile + L"\\configuration").c_str(), nullptr);
    CreateDirectoryW((profile + L"\\playlists").c_str(), nullptr);
    std::string library;
    for (size_t i = 0; i < setup.library_items; ++i)
        library += "C:\\Music\\Artist " + std::to_string(i / 100) + "\\Track " + std::to_string(i) + ".mp3\r\n";
    write_text(profile + L"\\library.txt", library);
    for (size_t p = 0; p < setup.playlists; ++p) {
        // Every tenth playlist (p = 0, 10, 20, …) starts with a "#locked" line, so the default
        // 1000 playlists include 100 of them.
        std::string list = p % 10 == 0 ? "#locked\r\n" : "";
        // Playlist items step through the library indices and wrap at its size. Example: with 100
        // items per playlist, playlist 3 item 5 is track 305. The max with 1 keeps the modulo
        // defined when the library is empty.
        for (size_t i = 0; i < setup.items_per_playlist; ++i)
            list += "C:\\Music\\Artist " + std::to_string(p % 1000) + "\\Track " +
                    std::to_string((p * setup.items_per_playlist + i) % std::max<size_t>(setup.library_items, 1)) +
                    ".mp3\r\n";
        write_text(profile + L"\\playlists\\list " + std::to_wstring(p) + L".txt", list);
    }
}

// Main-thread milliseconds of picking "Check for updates..." in a fresh host; the check
// is then let run to its end against the recorder.
double time_check_start(const std::wstring& components, const std::wstring& profile, int32_t consent,
                        const std::function<void(host&)>& also = nullptr) {
    // The configuration is rewritten before the host is built, so each fresh host reads the
    // consent value for this run.
    write_file(profile + L"\\configuration\\vel_upkeep.dll.cfg", stream_with_consent(consent));
    request_recorder recorder;
    host_options options = test_host_options(components, profile);
    options.script_dialogs = true;
    // Redirects the update server's name to the local recorder's port, so the request never leaves
    // the machine.
    options.http_mappings = {L"updates.tendwell.test:80=127.0.0.1:" + std::to_wstring(recorder.port())};
    // After the menu command, the script waits up to 60000 ms for the console line that ends the
    // check, then quits the host.
    options.actions = {{host_action::wait_console, 60000, "[Autoupdate] I/O error"}, {host_action::quit}};
    host h(options);
    script_runner script(h);
    h.start();
    // The clock starts only after h.start(), so host startup is excluded and only the synchronous
    // work of the menu command on this thread is timed.
    const auto start = clock_type::now();
    h.menu().execute_by_name("Check for updates...");
    const double elapsed = milliseconds_since(start);
    // The extra work runs after the timing is taken but before the script runs, so it shares the
    // process with a check that may still be in flight.
    if (also) also(h);
    script.run();
    // A count other than one is only reported, not fatal, because the benchmark's result is the
    // elapsed time.
    if (recorder.requests().size() != 1) std::printf("warning: %zu requests sent\n", recorder.requests().size());
    return elapsed;
}

// Takes its argument by value so that sorting leaves the caller's timings in order. It needs at
// least one value. With 7 values it returns index 3, the fourth smallest; with an even count it
// returns the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of `runs` timings of `work`, in milliseconds.
double timed(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = clock_type::now();
        work();
        times.push_back(milliseconds_since(start));
    }
    return median(times);
}

// A list that only counts what is appended and keeps no reference: what the library
// costs without counting references on every item.
class counting_list final : public metadb_handle_list {
public:
    // Only the count changes, so no handle is stored or referenced.
    void add_item(metadb_handle*) override { ++m_count; }
    size_t get_count() const override { return m_count; }
    // Returns null for every index, so only get_count is meaningful to callers.
    metadb_handle* get_item(size_t) const override { return nullptr; }

private:
    size_t m_count = 0;
};

// The statistics' sources one by one, in this process and in the host of `h`.
void print_sources(host& h, int runs) {
    // Each line times one source `runs` times on this thread and prints the median, left-aligned
    // in a 52-character column.
    auto line = [](const char* what, double ms) { std::printf("  %-52s %9.3f ms\n", what, ms); };
    // Fills a real handle list from the first registered library manager, including the per-item
    // reference cost.
    line("library: every item into a list (mlc)", timed(runs, [&] {
             metadb_handle_list_impl items;
             h.registry().all_of<library_manager>()[0]->get_all_items(items);
         }));
    line("  the same into a list that only counts (no references)", timed(runs, [&] {
             counting_list items;
             h.registry().all_of<library_manager>()[0]->get_all_items(items);
         }));
    // The sum of item counts and lock flags gives the loop a result that is used. It is printed
    // only when every playlist is empty and unlocked.
    line("playlists: count, item count and lock of each", timed(runs, [&] {
             auto playlists = h.registry().all_of<playlist_manager>()[0];
             size_t sum = 0;
             for (size_t i = 0, n = playlists->get_playlist_count(); i < n; ++i)
                 sum += playlists->playlist_get_item_count(i) + playlists->playlist_lock_is_present(i);
             if (sum == 0) std::printf("(no playlist items)\n");
         }));
    line("component version records (the request's \"c\")", timed(runs, [&] {
             string_sink_std text;
             // All component version records are asked for their file names into one sink, and the
             // text is discarded.
             for (auto& record : h.registry().all_of<componentversion>()) record->get_file_name(text);
         }));
    // The register results are overwritten on every leaf, so only the instruction cost is
    // measured.
    line("CPUID leaves 0, 1, 0x80000000, 0x80000002..4", timed(runs, [] {
             unsigned a, b, c, d;
             for (unsigned leaf : {0u, 1u, 0x80000000u, 0x80000002u, 0x80000003u, 0x80000004u})
                 __cpuid(leaf, a, b, c, d);
         }));
    line("GetPwrCapabilities", timed(runs, [] {
             SYSTEM_POWER_CAPABILITIES power;
             GetPwrCapabilities(&power);
         }));
    line("GetDiskFreeSpaceExW (Windows folder)", timed(runs, [] {
             ULARGE_INTEGER total, free;
             GetDiskFreeSpaceExW(L"C:\\windows", nullptr, &total, &free);
         }));
    line("GetVersionExW + GetNativeSystemInfo", timed(runs, [] {
             // The braces set the structure's size member, which the API requires to be filled
             // before the call.
             OSVERSIONINFOW version{sizeof version};
             GetVersionExW(&version);
             SYSTEM_INFO system;
             GetNativeSystemInfo(&system);
         }));
    line("GetTimeZoneInformation", timed(runs, [] {
             TIME_ZONE_INFORMATION zone;
             GetTimeZoneInformation(&zone);
         }));
    line("LoadLibraryW psapi.dll + kernel32.dll, FreeLibrary", timed(runs, [] {
             // Each library is loaded and released immediately, so the figure includes both the
             // lookup and the reference-count drop.
             FreeLibrary(LoadLibraryW(L"psapi.dll"));
             FreeLibrary(LoadLibraryW(L"kernel32.dll"));
         }));
    line("GetPerformanceInfo", timed(runs, [] {
             // Both structures carry their size in the first member, and that size is also passed
             // as the buffer length.
             PERFORMANCE_INFORMATION info{sizeof info};
             GetPerformanceInfo(&info, sizeof info);
         }));
    line("GetProcessMemoryInfo", timed(runs, [] {
             PROCESS_MEMORY_COUNTERS counters{sizeof counters};
             GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
         }));
    line("process token: elevation type", timed(runs, [] {
             HANDLE token;
             // The token is opened for query only and closed in the same step, so each run pays
             // for opening and closing it.
             OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
             DWORD type, size;
             GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size);
             CloseHandle(token);
         }));
    line("SystemParametersInfoW x3, language and code page", timed(runs, [] {
             BOOL on;
             UINT type;
             SystemParametersInfoW(SPI_GETSCREENREADER, 0, &on, 0);
             SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &on, 0);
             SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0);
             GetACP();
             GetUserDefaultUILanguage();
         }));
    line("GetDriveTypeW x2", timed(runs, [] {
             // Asks about one system drive and one letter that may be unmapped, covering both
             // answers the call can give.
             GetDriveTypeW(L"C:\\");
             GetDriveTypeW(L"Z:\\");
         }));
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults match the usage line: 100000 library items, 1000 playlists of 100 items, and 7
    // runs.
    bench_setup setup{100000, 1000, 100};
    int runs = 7;
    // strtoul with base 10 gives 0 for non-numeric text, which write_media handles as an empty
    // library or no playlists.
    if (argc > 1) setup.library_items = std::strtoul(argv[1], nullptr, 10);
    if (argc > 2) setup.playlists = std::strtoul(argv[2], nullptr, 10);
    if (argc > 3) setup.items_per_playlist = std::strtoul(argv[3], nullptr, 10);
    if (argc > 4) runs = std::atoi(argv[4]);

    // The components and profile are written once and shared by every host built below.
    scratch_folder scratch;
    copy_components(scratch.sub(L"components"), {L"vel_upkeep.dll"});
    write_media(scratch.sub(L"profile"), setup);
    std::printf("library %zu items, %zu playlists of %zu items, %d runs each\n", setup.library_items, setup.playlists,
                setup.items_per_playlist, runs);

    std::vector<double> without, with;
    // All runs without consent come first, then all runs with consent. Each run builds a new host
    // over the same profile.
    for (int i = 0; i < runs; ++i)
        without.push_back(time_check_start(scratch.sub(L"components"), scratch.sub(L"profile"), 0));
    for (int i = 0; i < runs; ++i)
        with.push_back(time_check_start(scratch.sub(L"components"), scratch.sub(L"profile"), 1));
    std::printf("start of a check, main thread (median of %d; min, max):\n", runs);
    std::printf("  without consent (no statistics)  %9.3f ms  (%.3f, %.3f)\n", median(without),
                *std::min_element(without.begin(), without.end()), *std::max_element(without.begin(), without.end()));
    std::printf("  with consent (statistics)        %9.3f ms  (%.3f, %.3f)\n", median(with),
                *std::min_element(with.begin(), with.end()), *std::max_element(with.begin(), with.end()));
    std::printf("the statistics' sources one by one (median of %d):\n", runs);
    // One more check, without consent, hosts the per-source measurements. Its own elapsed time is
    // discarded.
    time_check_start(scratch.sub(L"components"), scratch.sub(L"profile"), 0, [&](host& h) { print_sources(h, runs); });
    return 0;
}

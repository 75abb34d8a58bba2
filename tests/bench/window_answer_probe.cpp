// Benchmark tool, run by send_to_device_bench.py: how long a window of another process
// takes to answer. It waits for the window (found by class, and title if given), then
// sends it WM_NULL every interval with SendMessageTimeoutW (without SMTO_ABORTIFHUNG, so
// a window that does not answer is waited for, up to the time-out) until the window goes
// away or the bound passes, and prints one line of figures (window_answer_summary.h).
// With --waits FILE it also writes every wait as a line "SENT MILLISECONDS ANSWERED",
// SENT in seconds since 1970 (UTC), so that a caller can pick the waits of one stretch
// of the window's run.
//
// Usage: window_answer_probe [--class NAME] [--title TEXT] [--interval-ms 20]
//          [--timeout-ms 30000] [--find-seconds 120] [--bound-seconds 900] [--waits FILE]
// Exit code 0 with the line; 2 when no such window appeared; 1 on a wrong argument.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/bench/window_answer_summary.h"

namespace {

struct probe_options {
    std::wstring class_name = L"VelloraReferenceHost";  // the reference host's main window
    std::wstring title;
    std::wstring waits_file;
    double interval_ms = 20;
    double timeout_ms = 30000;
    double find_seconds = 120;
    double bound_seconds = 900;
};

bool parse(int argc, wchar_t** argv, probe_options& out) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring name = argv[i];
        const wchar_t* value = argv[i + 1];
        if (name == L"--class") {
            out.class_name = value;
        } else if (name == L"--title") {
            out.title = value;
        } else if (name == L"--waits") {
            out.waits_file = value;
        } else if (name == L"--interval-ms") {
            out.interval_ms = std::wcstod(value, nullptr);
        } else if (name == L"--timeout-ms") {
            out.timeout_ms = std::wcstod(value, nullptr);
        } else if (name == L"--find-seconds") {
            out.find_seconds = std::wcstod(value, nullptr);
        } else if (name == L"--bound-seconds") {
            out.bound_seconds = std::wcstod(value, nullptr);
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && out.interval_ms > 0 && out.timeout_ms > 0;
}

double seconds_now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void sleep_until(double when) {
    const double left_ms = (when - seconds_now()) * 1000;
    if (left_ms >= 1) Sleep(static_cast<DWORD>(left_ms));
}

// Seconds since 1970 (UTC) now.
double unix_seconds_now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<double>(ticks) / 1e7 - 11644473600.0;  // 100 ns ticks since 1601
}

bool write_waits(const std::wstring& path, double found_unix_seconds, const std::vector<answer_wait>& waits) {
    FILE* out = _wfopen(path.c_str(), L"w");
    if (!out) return false;
    for (const answer_wait& w : waits)
        std::fprintf(out, "%.4f %.3f %d\n", found_unix_seconds + w.at_seconds, w.milliseconds, w.answered ? 1 : 0);
    return std::fclose(out) == 0;
}

HWND wait_for_window(const probe_options& options) {
    const double give_up = seconds_now() + options.find_seconds;
    const wchar_t* title = options.title.empty() ? nullptr : options.title.c_str();
    for (;;) {
        if (HWND found = FindWindowW(options.class_name.c_str(), title)) return found;
        if (seconds_now() > give_up) return nullptr;
        Sleep(10);
    }
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    probe_options options;
    if (!argv || !parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: window_answer_probe [--class NAME] [--title TEXT] [--interval-ms N] "
                     "[--timeout-ms N] [--find-seconds N] [--bound-seconds N] [--waits FILE]\n");
        return 1;
    }
    const HWND window = wait_for_window(options);
    if (!window) {
        std::fprintf(stderr, "window_answer_probe: no window of class %ls appeared in %.0f s\n",
                     options.class_name.c_str(), options.find_seconds);
        return 2;
    }

    std::vector<answer_wait> waits;
    const double found = seconds_now();
    const double found_unix_seconds = unix_seconds_now();
    double next = found;
    while (IsWindow(window) && seconds_now() - found < options.bound_seconds) {
        const double sent = seconds_now();
        DWORD_PTR result = 0;
        const bool answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL,
                                                  static_cast<UINT>(options.timeout_ms), &result) != 0;
        const double back = seconds_now();
        waits.push_back({sent - found, (back - sent) * 1000, answered});
        // One message per interval; after a long wait the next goes at once, without
        // a burst to catch up.
        next = std::max(next + options.interval_ms / 1000, back);
        sleep_until(next);
    }
    std::printf("%s watched_s=%.1f\n", summary_line(summarize(waits)).c_str(), seconds_now() - found);
    std::fflush(stdout);
    LocalFree(argv);
    if (!options.waits_file.empty() && !write_waits(options.waits_file, found_unix_seconds, waits)) {
        std::fprintf(stderr, "window_answer_probe: cannot write %ls\n", options.waits_file.c_str());
        return 1;
    }
    return 0;
}

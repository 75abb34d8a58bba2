// The crash path: a report with the exception and the call-stack path, written into
// the crash-report folder, then the end of the process.
#include <cstdio>
#include <mutex>
#include <string>

#include "frame/handles_win.h"
#include "frame/seh_guard_win.h"
#include "frame/signal_handler_win.h"
#include "frame/utf16_win.h"
#include "shared_host.h"

namespace {

std::mutex g_folder_lock;
std::wstring g_folder;

// Answers the folder set by shared_set_crash_report_folder, or else "crash reports" beside the
// executable; the answer never ends with a separator, since the file name added later starts with
// one.
std::wstring crash_folder() {
    std::lock_guard<std::mutex> lock(g_folder_lock);
    if (!g_folder.empty()) return g_folder;
    wchar_t exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring folder(exe, n);
    // Keeps the executable's folder with its trailing separator; a path without any separator
    // becomes empty.
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return folder + L"crash reports";
}

std::string module_at(const void* address) {
    HMODULE module = nullptr;
    // The address is taken as a location inside a loaded module, and the unchanged reference count
    // means no FreeLibrary is owed; only the module's file name is reported.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return "unknown module";
    wchar_t name[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, name, MAX_PATH);
    std::wstring path(name, n);
    return wide_to_utf8(path.substr(path.find_last_of(L"\\/") + 1));
}

std::string describe(const EXCEPTION_RECORD& record) {
    char line[160];
    std::string text;
    std::snprintf(line, sizeof line, "Exception code: %08lX\r\nAddress: %p (%s)\r\n",
                  static_cast<unsigned long>(record.ExceptionCode), record.ExceptionAddress,
                  module_at(record.ExceptionAddress).c_str());
    text += line;
    // Only these codes carry known extra data: the first parameter of an escaped C++ exception is
    // read as its message text, that of a signal as its number.
    if (record.ExceptionCode == kEscapedCppExceptionCode && record.NumberParameters >= 1)
        text += "C++ exception: " + std::string(reinterpret_cast<const char*>(record.ExceptionInformation[0])) + "\r\n";
    else if (record.ExceptionCode == kSignalExceptionCode && record.NumberParameters >= 1)
        text += "Signal: " + std::to_string(record.ExceptionInformation[0]) + "\r\n";
    else if (record.ExceptionCode == kBugCheckExceptionCode)
        text += "Bug check\r\n";
    return text;
}

// Builds the whole report before touching the disk, writes it to crash-YYYYMMDD-HHMMSS-<process
// id>.txt with the time in UTC, echoes it to stderr and then ends the process.
[[noreturn]] void report_and_end(const EXCEPTION_RECORD& record) {
    string_sink_std path;
    uGetCallStackPath(path);
    std::string report = "Crash report\r\n" + describe(record) + "Call path: " + path.str() + "\r\n";

    std::wstring folder = crash_folder();
    // Creates only the last level of the folder; its result is ignored, as an existing folder is
    // no failure for the open below.
    CreateDirectoryW(folder.c_str(), nullptr);
    SYSTEMTIME now;
    GetSystemTime(&now);
    wchar_t name[64];
    std::swprintf(name, 64, L"\\crash-%04u%02u%02u-%02u%02u%02u-%lu.txt", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond, GetCurrentProcessId());
    {
        // Closed before the process ends below.
        file_handle_t file(CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (file) {
            DWORD written = 0;
            WriteFile(file.get(), report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
            FlushFileBuffers(file.get());
        }
    }
    std::fprintf(stderr, "%s", report.c_str());
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kCrashExitCode);
    // Reached only if TerminateProcess returns.
    ExitProcess(kCrashExitCode);
}

}  // namespace

void shared_set_crash_report_folder(const char* folder) {
    std::lock_guard<std::mutex> lock(g_folder_lock);
    // A null folder clears the setting, so crash_folder falls back to the executable's folder;
    // trailing separators are dropped so the joined file name has just one.
    g_folder = utf8_to_wide(folder ? folder : "");
    while (!g_folder.empty() && (g_folder.back() == L'\\' || g_folder.back() == L'/')) g_folder.pop_back();
}

LONG WINAPI uExceptFilterProc(EXCEPTION_POINTERS* info) {
    EXCEPTION_RECORD empty{};
    // A missing record is reported as a zeroed one with code 0; report_and_end never returns, so
    // the filter returns no value.
    report_and_end(info && info->ExceptionRecord ? *info->ExceptionRecord : empty);
}

void uBugCheck() {
    EXCEPTION_RECORD record{};
    record.ExceptionCode = kBugCheckExceptionCode;
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    // The caller's return address, so the report points at the code that called uBugCheck.
    record.ExceptionAddress = __builtin_return_address(0);
    report_and_end(record);
}

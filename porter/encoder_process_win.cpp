/*
 * Wraps the Windows process calls around one owned process handle. start_encoder returns only the
 * process handle, and run_encoder waits on it with no limit before reading its exit code.
 * wait_for_encoder_or_message waits on several such handles while still waking for the calling
 * thread's window messages. end_encoder stops a process early and waits a bounded time for it.
 */
#include "encoder_process_win.h"

#include "frame/utf16_win.h"

namespace {

// How long an ended encoder may take to be gone.
constexpr DWORD kEndWaitMs = 10000;

}  // namespace

kernel_handle_t start_encoder(const std::string& command_line, DWORD& start_error) {
    // CreateProcessW may write into the line, so it gets a copy of its own.
    std::wstring wide = utf8_to_wide(command_line);
    std::vector<wchar_t> line(wide.begin(), wide.end());
    // The copied vector holds no terminator, and CreateProcessW needs a NUL-terminated writable
    // buffer.
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNOACTIVATE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        start_error = GetLastError();
        return kernel_handle_t();
    }
    // The primary thread's handle is never used, so only the process handle is kept.
    CloseHandle(process.hThread);
    return kernel_handle_t(process.hProcess);
}

void end_encoder(const kernel_handle_t& process) {
    if (!process) return;
    TerminateProcess(process.get(), ERROR_CANCELLED);
    // The wait's result is not checked, so this returns after kEndWaitMs even if the process is
    // still there.
    WaitForSingleObject(process.get(), kEndWaitMs);
}

size_t wait_for_encoder_or_message(const std::vector<HANDLE>& processes) {
    const DWORD count = static_cast<DWORD>(processes.size());
    const DWORD result =
        MsgWaitForMultipleObjectsEx(count, processes.data(), INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // With three handles, WAIT_OBJECT_0 + 1 answers 1. A message (WAIT_OBJECT_0 + 3), WAIT_FAILED
    // or any other result falls through and answers 3.
    if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count) return result - WAIT_OBJECT_0;
    if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count) return result - WAIT_ABANDONED_0;
    return processes.size();
}

encoder_outcome run_encoder(const std::string& command_line) {
    encoder_outcome outcome;
    kernel_handle_t process = start_encoder(command_line, outcome.start_error);
    if (!process) return outcome;
    outcome.started = true;
    WaitForSingleObject(process.get(), INFINITE);
    GetExitCodeProcess(process.get(), &outcome.exit_code);
    return outcome;
}

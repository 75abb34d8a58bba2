#include "encoder_process_win.h"

#include <vector>

#include "frame/handles_win.h"
#include "frame/utf16_win.h"

encoder_outcome run_encoder(const std::string& command_line) {
    encoder_outcome outcome;
    // CreateProcessW may write into the line, so it gets a copy of its own.
    std::wstring wide = utf8_to_wide(command_line);
    std::vector<wchar_t> line(wide.begin(), wide.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNOACTIVATE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        outcome.start_error = GetLastError();
        return outcome;
    }
    kernel_handle_t process_handle(process.hProcess);
    kernel_handle_t thread_handle(process.hThread);
    outcome.started = true;
    WaitForSingleObject(process_handle.get(), INFINITE);
    GetExitCodeProcess(process_handle.get(), &outcome.exit_code);
    return outcome;
}

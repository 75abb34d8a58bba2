/*
 * Sends the runtime's fatal signals down the host's crash path as a structured exception.
 * install_signal_handlers registers one handler for every signal in kSignals and then clears the
 * runtime's abort flags.
 */
#include "signal_handler_win.h"

#include <csignal>
#include <initializer_list>

namespace {

constexpr int kSignals[] = {2, 15, 21, 22};

void raise_for_signal(int signal_number) {
    ULONG_PTR argument = static_cast<ULONG_PTR>(signal_number);
    // Non-continuable, so no filter can resume the code that raised the signal. The signal number
    // is the exception's only argument.
    RaiseException(kSignalExceptionCode, EXCEPTION_NONCONTINUABLE, 1, &argument);
}

// Not every runtime library exports the abort-behaviour setter; where it is missing
// there is nothing to clear.
void clear_abort_behaviour() {
    using set_abort_behavior_fn = unsigned int(__cdecl*)(unsigned int, unsigned int);
    constexpr unsigned int kWriteAbortMessage = 0x1, kCallReportFault = 0x2;
    // Both runtimes are tried because either one may be loaded in the process. Each setter found
    // is called.
    for (const char* runtime : {"ucrtbase.dll", "msvcrt.dll"}) {
        HMODULE module = GetModuleHandleA(runtime);
        if (!module) continue;
        auto setter = reinterpret_cast<set_abort_behavior_fn>(
            reinterpret_cast<void*>(GetProcAddress(module, "_set_abort_behavior")));
        // A value of 0 under a mask of the two bits clears exactly those two flags.
        if (setter) setter(0, kWriteAbortMessage | kCallReportFault);
    }
}

}  // namespace

void install_signal_handlers() {
    for (int s : kSignals) std::signal(s, raise_for_signal);
    clear_abort_behaviour();
}

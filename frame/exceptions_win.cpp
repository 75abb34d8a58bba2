/*
 * Builds the frame's Win32 and bug-check exceptions. A Win32 error code becomes an exception whose
 * message is the system's text for that code. A bug check carries the current call-stack path.
 */
#include <string>

#include "api/exceptions.h"
#include "api/shared_win.h"
#include "bug_check_win.h"

namespace {

std::string system_message(uint32_t code) {
    // Code 0 gets a fixed text; an unknown code such as 1234 yields "Unknown error code (1234)".
    if (code == 0) return "Undefined error";
    string_sink_std text;
    if (uFormatSystemErrorMessage(text, code)) return text.str();
    return "Unknown error code (" + std::to_string(code) + ")";
}

// Building the message calls into the system; the caller's last-error value is kept.
std::string system_message_keeping_last_error(uint32_t code) {
    DWORD saved = GetLastError();
    std::string message = system_message(code);
    SetLastError(saved);
    return message;
}

}  // namespace

exception_win32::exception_win32(uint32_t code)
    : message_exception(system_message_keeping_last_error(code)), m_code(code) {}

void throw_bug_check_v2() {
    string_sink_std path;
    uGetCallStackPath(path);
    throw exception_bug_check_v2(path.str());
}

void throw_win32(DWORD code) {
    std::string label = "Win32 error #" + std::to_string(code);
    // The marker names the code on the call stack while the exception is built and thrown.
    uCallStackTracker marker(label.c_str());
    throw exception_win32(code);
}

void throw_last_error() { throw_win32(GetLastError()); }

// The structured-exception guard: a fault or an escaping C++ exception inside the
// guarded body reaches the filter; a filter that handles it resumes after the guard.
#include <gtest/gtest.h>

#include <stdexcept>

#include "frame/api/exceptions.h"
#include "frame/seh_guard_win.h"

namespace {

// handling_filter sets these and reset() clears them, because they keep their values from one test
// to the next.
DWORD g_seen_code = 0;
std::string g_seen_message;
int g_filter_calls = 0;

LONG WINAPI handling_filter(EXCEPTION_POINTERS* info) {
    ++g_filter_calls;
    g_seen_code = info->ExceptionRecord->ExceptionCode;
    g_seen_message.clear();
    // For an escaped C++ exception the guard passes the message as a C-string pointer in the first
    // ExceptionInformation slot, as the expected messages in the tests show.
    if (g_seen_code == kEscapedCppExceptionCode)
        g_seen_message = reinterpret_cast<const char*>(info->ExceptionRecord->ExceptionInformation[0]);
    // Tells the guard to run its handler, so run_seh_guarded returns 1 and the thread carries on
    // after it.
    return EXCEPTION_EXECUTE_HANDLER;
}

void reset() {
    g_seen_code = 0;
    g_seen_message.clear();
    g_filter_calls = 0;
}

// The volatile keeps the compiler from dropping the store, so the access violation really happens.
void write_to_null() { *static_cast<volatile int*>(nullptr) = 1; }

// A message number in the application range, which DefWindowProcW gives no meaning.
constexpr UINT kFaultMessage = WM_APP + 7;

// Every message passes through the guard. Only kFaultMessage faults, before the default procedure
// is reached.
LRESULT CALLBACK guarded_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    int faulted = run_seh_guarded(
        [&] {
            if (message == kFaultMessage) write_to_null();
            result = DefWindowProcW(window, message, wparam, lparam);
        },
        handling_filter);
    // -1 marks a fault to the caller of SendMessageW; otherwise the default procedure's result
    // passes through.
    return faulted ? -1 : result;
}

}  // namespace

TEST(SehGuard, BodyThatReturnsNeverAsksTheFilter) {
    reset();
    int ran = 0;
    // 0 means the body ran to its end.
    EXPECT_EQ(0, run_seh_guarded([&] { ++ran; }, handling_filter));
    EXPECT_EQ(1, ran);
    EXPECT_EQ(0, g_filter_calls);
}

TEST(SehGuard, AccessViolationReachesTheFilter) {
    reset();
    EXPECT_EQ(1, run_seh_guarded([] { write_to_null(); }, handling_filter));
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), g_seen_code);
    EXPECT_EQ(1, g_filter_calls);
    // The guard leaves the thread able to do it again.
    EXPECT_EQ(1, run_seh_guarded([] { write_to_null(); }, handling_filter));
    EXPECT_EQ(2, g_filter_calls);
}

TEST(SehGuard, EscapingCppExceptionReachesTheFilterWithItsMessage) {
    reset();
    EXPECT_EQ(1, run_seh_guarded([] { throw vellora_io::exception_io("lost the disk"); }, handling_filter));
    EXPECT_EQ(kEscapedCppExceptionCode, g_seen_code);
    EXPECT_EQ("lost the disk", g_seen_message);
    // A thrown value that is not a std::exception still reaches the filter, with the generic
    // message.
    EXPECT_EQ(1, run_seh_guarded([] { throw 42; }, handling_filter));
    EXPECT_EQ("Unknown exception", g_seen_message);
}

TEST(SehGuard, CppExceptionsHandledInsideTheBodyStayInside) {
    reset();
    bool caught = false;
    EXPECT_EQ(0, run_seh_guarded(
                     [&] {
                         try {
                             throw std::runtime_error("inner");
                         } catch (const std::exception&) {
                             caught = true;
                         }
                     },
                     handling_filter));
    EXPECT_TRUE(caught);
    // An exception caught inside the body never leaves it, so the filter is not called.
    EXPECT_EQ(0, g_filter_calls);
}

TEST(SehGuard, FaultInAGuardedWindowProcedureReachesTheFilter) {
    reset();
    WNDCLASSW wc{};
    wc.lpfnWndProc = guarded_window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"GuardedTestWindow";
    RegisterClassW(&wc);
    HWND window = CreateWindowW(L"GuardedTestWindow", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, window);
    // The fault happens under SendMessageW, inside the window procedure, and the guard there turns
    // it into the -1 result.
    EXPECT_EQ(-1, SendMessageW(window, kFaultMessage, 0, 0));
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), g_seen_code);
    // The window keeps working after the fault.
    EXPECT_EQ(0, SendMessageW(window, WM_NULL, 0, 0));
    DestroyWindow(window);
}

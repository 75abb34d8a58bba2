// The one catch of the host's boundaries: what a call throws becomes one console line
// "WHAT: MESSAGE", whatever it threw, and a call that returns reports nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/guarded_call.h"
#include "frame/api/exceptions.h"

namespace {

struct guarded_case {
    const char* what;
    std::function<void()> call;
    std::vector<std::string> lines;  // what the report gets
};

TEST(GuardedCall, ReportsWhatTheCallThrowsAsOneLine) {
    const std::vector<guarded_case> cases = {
        {"a call that returns", [] {}, {}},
        {"a frame exception",
         [] { throw message_exception("the page made no window"); },
         {"Could not open: the page made no window"}},
        {"a system error",
         [] { throw exception_win32(ERROR_ACCESS_DENIED); },
         {"Could not open: " + std::string(exception_win32(ERROR_ACCESS_DENIED).what())}},
        {"a standard exception", [] { throw std::runtime_error("broken"); }, {"Could not open: broken"}},
        {"something that is no exception", [] { throw 42; }, {"Could not open: Unknown exception"}},
    };
    for (const guarded_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        const bool returned =
            guarded_call([&](const std::string& line) { lines.push_back(line); }, "Could not open", c.call);
        EXPECT_EQ(c.lines, lines);
        EXPECT_EQ(c.lines.empty(), returned);
        EXPECT_EQ(c.lines.empty(), !failure_of(c.call).has_value());
    }
}

}  // namespace

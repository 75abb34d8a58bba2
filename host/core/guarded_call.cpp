/*
 * Turns exceptions into text: failure_of catches whatever a call throws and keeps its message, and
 * guarded_call adds the label, reports the line and answers success.
 */
#include "guarded_call.h"

#include <exception>

std::optional<std::string> failure_of(const std::function<void()>& call) {
    try {
        call();
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("Unknown exception");
    }
}

bool guarded_call(const report_line& report, const std::string& what, const std::function<void()>& call) {
    std::optional<std::string> failure = failure_of(call);
    if (failure) report(what + ": " + *failure);
    return !failure;
}

// How host/core reports a failure: the code inside throws, and the few boundaries (a
// call into a component, an operation a person or a script starts) run the call
// through guarded_call, which turns whatever comes out of it into one console line
// "WHAT: MESSAGE".
#pragma once

#include <functional>
#include <optional>
#include <string>

// Writes one console line; how host/core hands its lines to the console.
using report_line = std::function<void(const std::string& line)>;

// The message of what `call` threw ("Unknown exception" when it is not a
// std::exception), or nothing when it returned.
std::optional<std::string> failure_of(const std::function<void()>& call);

// Runs `call`; when it throws, reports "`what`: MESSAGE" through `report` and answers
// false.
bool guarded_call(const report_line& report, const std::string& what, const std::function<void()>& call);

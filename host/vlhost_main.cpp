// vlhost.exe: the reference host's program entry. Connects the host with the script
// runner, which carries out the command line's actions.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/guarded_call.h"
#include "core/host.h"
#include "core/script_runner.h"
#include "frame/handles_win.h"

int wmain_impl() {
    std::vector<std::wstring> args;
    {
        int argc = 0;
        // CommandLineToArgvW returns one allocation that local_memory_t owns until this block
        // ends; the first element, the program path, is skipped, and a null result leaves args
        // empty.
        wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        local_memory_t owner(argv);
        if (argv) args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    }

    host_options options;
    // A bad argument prints the message followed by the usage text and exits with 2; asking for
    // help alone exits with 0.
    if (std::optional<std::string> error = failure_of([&] { options = parse_host_options(args); })) {
        std::fprintf(stderr, "vlhost: %s\n\n%s", error->c_str(), host_usage_text());
        return 2;
    }
    if (options.show_help) {
        std::fputs(host_usage_text(), stdout);
        return 0;
    }
    int exit_code = 0;
    // A failure while building the host or running the script becomes exit code 1; otherwise the
    // script runner's own code is returned.
    if (std::optional<std::string> failure = failure_of([&] {
            host app(std::move(options));
            script_runner script(app);
            exit_code = script.run();
        })) {
        std::fprintf(stderr, "vlhost: %s\n", failure->c_str());
        return 1;
    }
    return exit_code;
}

int main() { return wmain_impl(); }

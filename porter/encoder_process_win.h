// Running the external encoder and waiting for it. Main thread of the run; blocks
// without a time limit.
#pragma once

#include <windows.h>

#include <string>

struct encoder_outcome {
    bool started = false;
    DWORD start_error = 0;  // GetLastError() of a failed start
    DWORD exit_code = 0;
};

// Starts `command_line` (whole, its first token naming the program) with the host's
// environment and folder, its window shown without taking the focus, and waits for
// it to end.
encoder_outcome run_encoder(const std::string& command_line);

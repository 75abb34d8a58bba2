// Running the external encoder: started with the host's environment and folder, its
// window shown without taking the focus; waited for, or ended. Main thread of the run.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "frame/handles_win.h"

struct encoder_outcome {
    bool started = false;
    DWORD start_error = 0;  // GetLastError() of a failed start
    DWORD exit_code = 0;
};

// Starts `command_line` (whole, its first token naming the program). Answers the
// process, or no handle with `start_error` set.
kernel_handle_t start_encoder(const std::string& command_line, DWORD& start_error);

// Ends a running encoder (TerminateProcess) and waits a bounded time for it to be gone.
void end_encoder(const kernel_handle_t& process);

// Waits until one of `processes` ends (answers its index) or a message arrives for the
// calling thread (answers processes.size()). No time limit.
size_t wait_for_encoder_or_message(const std::vector<HANDLE>& processes);

// Starts `command_line` and waits for it to end.
encoder_outcome run_encoder(const std::string& command_line);

// The standard dialogs that ask the user for tracks to add: files, or one folder.
// Main thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The files chosen (UTF-8 full paths); empty when the user cancelled.
std::vector<std::string> ask_for_track_files(HWND owner);
// The folder chosen (UTF-8 full path); empty when the user cancelled.
std::string ask_for_track_folder(HWND owner);

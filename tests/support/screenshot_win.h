// Pictures of what the screen shows, for the documentation's screenshots and for
// looking at what a window test saw: the host's own (vlhost --screenshot uses it too).
#pragma once

#include <windows.h>

#include <string>

#include "core/screen_picture.h"

// Where a test keeps a picture for people to look at: the "pictures" folder beside the
// test program, in the build, whatever the current folder is.
inline std::wstring kept_picture_path(const std::wstring& name) {
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring folder(program, length);
    folder = folder.substr(0, folder.find_last_of(L"\\/")) + L"\\pictures";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\" + name;
}

/*
 * Shows the standard open-file dialog and folder browser and turns the user's choice into UTF-8
 * full paths. Both answer an empty result when the user cancels or the dialog fails.
 */
#include "track_file_dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include "frame/handles_win.h"
#include "frame/utf16_win.h"

std::vector<std::string> ask_for_track_files(HWND owner) {
    // Room for many names: the dialog writes the folder, then each name, NUL-separated.
    std::wstring buffer(64 * 1024, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = L"Audio files (*.wav;*.mp3;*.flac)\0*.wav;*.mp3;*.flac\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = &buffer[0];
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = L"Add files";
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&ofn)) return {};
    std::vector<std::wstring> parts;
    // The name list ends in a double NUL, so the loop stops at the empty string after the last
    // name.
    for (const wchar_t* p = buffer.c_str(); *p; p += wcslen(p) + 1) parts.emplace_back(p);
    std::vector<std::string> files;
    // One chosen file comes back as one full path. Several come back as the folder followed by
    // bare names: "C:\Music", "a.mp3", "b.mp3" gives C:\Music\a.mp3 and C:\Music\b.mp3.
    if (parts.size() == 1) {
        files.push_back(wide_to_utf8(parts[0]));
    } else {
        std::wstring folder = parts[0];
        if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
        for (size_t i = 1; i < parts.size(); ++i) files.push_back(wide_to_utf8(folder + parts[i]));
    }
    return files;
}

std::string ask_for_track_folder(HWND owner) {
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = L"Add the tracks of this folder and the folders in it:";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    co_task_memory_t chosen(SHBrowseForFolderW(&info));
    if (!chosen) return {};
    wchar_t path[MAX_PATH];
    if (!SHGetPathFromIDListW(static_cast<PCIDLIST_ABSOLUTE>(chosen.get()), path)) return {};
    return wide_to_utf8(path);
}

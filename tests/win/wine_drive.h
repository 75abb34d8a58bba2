// A drive letter of a chosen type that Wine's mount manager maps to a folder for the
// life of the object, so that tests can place a folder on a removable or network
// drive. Wine only: it uses the mount manager's own control code for defining drives.
#pragma once

#include <windows.h>

#include <string>

class wine_drive {
public:
    // Maps `letter` (a-z, unused) to `folder`, which must exist, with the drive type
    // `type` (DRIVE_REMOVABLE, DRIVE_REMOTE, ...). Throws std::runtime_error on failure.
    wine_drive(wchar_t letter, const std::wstring& folder, UINT type);
    // Removes the drive again.
    ~wine_drive();
    wine_drive(const wine_drive&) = delete;
    wine_drive& operator=(const wine_drive&) = delete;

    // "X:\".
    std::wstring root() const { return std::wstring(1, m_letter) + L":\\"; }

private:
    wchar_t m_letter;
};

// The installation and profile folders of "muc", "idt" and "cdt": which folders are
// compared and which root each drive type is asked for. Portable: texts only; the
// comparison and the drive types are the Windows side's.
#pragma once

#include <optional>
#include <string>

// The host executable's full path cut after its last backslash (which stays); empty
// when there is none.
std::string installation_folder(const std::string& executable_path);

// The profile folder from the host's profile path: only a "file://" path has one,
// the rest of it, ending in a backslash.
std::optional<std::string> profile_folder(const std::string& profile_path);

// The root that GetDriveTypeW is asked about: the folder's first three characters
// (drive letter, colon, backslash); for a network path ("\\server\share\...") the
// share's root "\\server\share\", which names the share where the first three
// characters would name nothing.
std::string drive_root(const std::string& folder);

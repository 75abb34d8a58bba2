// Which files a "add files or folder" command adds: a file as it is, a folder as the
// files below it that some decoder claims. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "service_registry.h"

// Whether a decoder of the host reads a file: the input_entry services in `registry`
// are asked (path and extension); when there are none, the extensions wav, mp3 and
// flac (any letter case) are claimed.
std::function<bool(const std::string& path)> decodable_file_test(service_registry& registry);

// The files below `folder` (UTF-8, a Windows path) that `claims` accepts, recursively:
// in each folder its entries ordered by name without regard to case, a subfolder's
// files where the subfolder comes. Links to folders are not followed.
std::vector<std::string> track_files_below(const std::string& folder,
                                           const std::function<bool(const std::string& path)>& claims);

// What `path` (UTF-8) adds, appended to `out`: the file itself, or the claimed files
// below a folder. Throws when the path does not exist.
void track_files_of(const std::string& path, const std::function<bool(const std::string& path)>& claims,
                    std::vector<std::string>& out);

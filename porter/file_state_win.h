// What is on disk at a path, for judging a copy. Any thread.
#pragma once

#include <string>

#include "copy_outcome.h"

// The file at `path` (UTF-8): size, last write and last change; `exists` false when there
// is no file there (nothing, a folder, or a path that cannot be opened for attributes).
file_state read_file_state(const std::string& path);

/*
 * Decides which files a path adds and collects them. decodable_file_test builds a predicate from
 * the registered input_entry services, or from a fixed extension list when there are none.
 * track_files_of applies it, recursing through folders via track_files_below in case-insensitive
 * name order. Only folder contents are filtered; a file named directly is added as it is.
 */
#include "track_files.h"

#include <windows.h>

#include <algorithm>

#include "frame/api/exceptions.h"
#include "frame/api/input.h"
#include "frame/handles_win.h"
#include "frame/utf16_win.h"
#include "host/shared/shared_host.h"

namespace {

std::string extension_of(const std::string& path) {
    // Searching for separators as well as dots keeps a dot in a folder name from counting:
    // "C:\a.b\track" ends its search at '\' and has no extension, while "song.mp3" gives "mp3".
    size_t dot = path.find_last_of(".\\/");
    return dot == std::string::npos || path[dot] != '.' ? std::string() : path.substr(dot + 1);
}

bool is_listed_extension(const std::string& extension) {
    for (const char* known : {"wav", "mp3", "flac"})
        if (stricmp_utf8(extension.c_str(), known) == 0) return true;
    return false;
}

}  // namespace

std::function<bool(const std::string& path)> decodable_file_test(service_registry& registry) {
    std::vector<service_ptr_t<input_entry>> entries = registry.all_of<input_entry>();
    if (entries.empty()) return [](const std::string& path) { return is_listed_extension(extension_of(path)); };
    // The entries are captured by value, so the returned test holds its own references to the
    // services.
    return [entries](const std::string& path) {
        std::string extension = extension_of(path);
        for (const auto& entry : entries)
            if (entry->is_our_path(path.c_str(), extension.c_str())) return true;
        return false;
    };
}

std::vector<std::string> track_files_below(const std::string& folder,
                                           const std::function<bool(const std::string& path)>& claims) {
    struct entry {
        std::string name;
        bool is_folder;
    };
    std::vector<entry> entries;
    WIN32_FIND_DATAW found;
    // No separator is added when folder already ends in one, so "C:\" and "C:\Music" both give
    // correct child paths.
    const char* separator = folder.back() == '\\' || folder.back() == '/' ? "" : "\\";
    find_handle_t search(FindFirstFileW(utf8_to_wide(folder + separator + "*").c_str(), &found));
    if (search) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // Folder reparse points such as junctions and links are skipped, so a link back up the
            // tree cannot make the recursion endless.
            if (is_folder && (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
            entries.push_back({wide_to_utf8(name), is_folder});
        } while (FindNextFileW(search.get(), &found));
    }
    std::sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) {
        int order = stricmp_utf8(a.name.c_str(), b.name.c_str());
        // Names equal apart from case fall back to byte order, so the sort has a total, repeatable
        // order.
        return order != 0 ? order < 0 : a.name < b.name;
    });
    std::vector<std::string> files;
    for (const entry& e : entries) {
        std::string path = folder + separator + e.name;
        if (e.is_folder) {
            std::vector<std::string> below = track_files_below(path, claims);
            files.insert(files.end(), below.begin(), below.end());
        } else if (claims(path)) {
            files.push_back(path);
        }
    }
    return files;
}

void track_files_of(const std::string& path, const std::function<bool(const std::string& path)>& claims,
                    std::vector<std::string>& out) {
    std::string trimmed = path;
    while (trimmed.size() > 3 && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
    DWORD attributes = GetFileAttributesW(utf8_to_wide(trimmed).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw message_exception("no such file or folder: " + path);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        std::vector<std::string> files = track_files_below(trimmed, claims);
        out.insert(out.end(), files.begin(), files.end());
    } else {
        out.push_back(trimmed);
    }
}

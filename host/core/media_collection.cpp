/*
 * Keeps the media library and the playlists in memory as track-database handles, loading them from
 * a profile folder: library.txt for the library and one text file per playlist in the playlists
 * subfolder. load must run first, since it sets the folder that add_to_active_playlist writes to.
 * The selection and focus methods address a playlist by index and ignore indices out of range.
 * Adding paths writes them to the playlist's file before changing the in-memory playlist, so a
 * failed write leaves memory unchanged.
 */
#include "media_collection.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <set>

#include "frame/api/exceptions.h"
#include "frame/handles_win.h"
#include "frame/utf16_win.h"
#include "host/shared/shared_host.h"
#include "local_filesystem.h"
#include "track_list_file.h"

namespace {

constexpr wchar_t kLibraryFile[] = L"library.txt";
constexpr wchar_t kPlaylistFolder[] = L"playlists";
constexpr wchar_t kPlaylistSuffix[] = L".txt";

// Only these two errors count as missing, which is normal and unreported; any other read error is
// reported.
bool is_missing(unsigned long error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Reads and parses one list file; answers false when it is missing or unreadable
// (the latter reported).
bool read_list(const std::wstring& path, const std::string& shown_name, const report_line& report, track_list& out) {
    std::vector<uint8_t> bytes;
    unsigned long error = 0;
    if (!read_whole_file(path, bytes, error)) {
        if (!is_missing(error)) report("Could not read " + shown_name + ": " + exception_win32(error).what());
        return false;
    }
    out = parse_track_list(bytes);
    for (const std::string& problem : out.problems) report(shown_name + " " + problem);
    return true;
}

bool has_suffix_ignoring_case(const std::wstring& name, const wchar_t* suffix) {
    size_t n = wcslen(suffix);
    return name.size() >= n && lstrcmpiW(name.c_str() + name.size() - n, suffix) == 0;
}

// The file names of the playlist files, in their stable order.
std::vector<std::wstring> playlist_files(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    find_handle_t search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    // A folder that cannot be searched yields no names.
    if (!search) return names;
    do {
        std::wstring name = found.cFileName;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && has_suffix_ignoring_case(name, kPlaylistSuffix))
            names.push_back(name);
    } while (FindNextFileW(search.get(), &found));
    // Names compare without case first; ties fall back to the byte order of their UTF-8 forms, so
    // "A.txt" sorts before "a.txt" and the order is the same on every run.
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        std::string x = wide_to_utf8(a), y = wide_to_utf8(b);
        int order = stricmp_utf8(x.c_str(), y.c_str());
        return order != 0 ? order < 0 : x < y;
    });
    return names;
}

}  // namespace

service_ptr_t<metadb_handle> media_collection::handle_of(const track_list_entry& entry) {
    return m_tracks.handle_for(track_path_of(entry.path), entry.subsong);
}

void media_collection::load(const std::wstring& profile_folder, const report_line& report) {
    m_library.clear();
    m_playlists.clear();
    // Everything is reset first, so a second load starts from nothing.
    m_active = host_playlist::no_item;
    m_found_files = false;
    m_playlist_folder = profile_folder + L"\\" + kPlaylistFolder;

    track_list library;
    if (read_list(profile_folder + L"\\" + kLibraryFile, wide_to_utf8(kLibraryFile), report, library)) {
        m_found_files = true;
        std::set<metadb_handle*> listed;
        for (const track_list_entry& entry : library.entries) {
            service_ptr_t<metadb_handle> handle = handle_of(entry);
            // Duplicates are found by comparing handle pointers; a repeat is reported with its
            // line number and only the first occurrence is kept.
            if (!listed.insert(handle.get_ptr()).second) {
                report("library.txt line " + std::to_string(entry.line) + ": already in the library; skipped");
                continue;
            }
            m_library.push_back(std::move(handle));
        }
    }

    const std::wstring& folder = m_playlist_folder;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    // With no playlists folder, or a file of that name instead of a folder, loading stops with no
    // playlists and no active one.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    m_found_files = true;
    for (const std::wstring& file : playlist_files(folder)) {
        track_list list;
        std::string shown = wide_to_utf8(std::wstring(kPlaylistFolder) + L"\\" + file);
        if (!read_list(folder + L"\\" + file, shown, report, list)) continue;
        host_playlist playlist;
        // The name is the file name without its suffix, which was matched without case, so
        // "Rock.TXT" gives "Rock".
        playlist.name = wide_to_utf8(file.substr(0, file.size() - wcslen(kPlaylistSuffix)));
        playlist.file_name = file;
        playlist.locked = list.locked;
        playlist.items.reserve(list.entries.size());
        for (const track_list_entry& entry : list.entries) playlist.items.push_back(handle_of(entry));
        // Items start unselected, keeping one selection flag per item.
        playlist.selected.assign(playlist.items.size(), false);
        m_playlists.push_back(std::move(playlist));
    }
    // The first playlist in sorted order becomes active.
    if (!m_playlists.empty()) m_active = 0;
}

host_playlist* media_collection::playlist_at(size_t index) {
    return index < m_playlists.size() ? &m_playlists[index] : nullptr;
}

void media_collection::set_active_playlist(size_t playlist) {
    if (playlist < m_playlists.size()) m_active = playlist;
}

void media_collection::select_range(size_t playlist, size_t first, size_t last) {
    host_playlist* list = playlist_at(playlist);
    // Indices here are 0-based. A reversed range, or one past the end, is ignored entirely;
    // otherwise it replaces the whole selection and focuses its first item. On ten items, (2, 4)
    // selects items 2, 3 and 4 only.
    if (!list || first > last || last >= list->items.size()) return;
    for (size_t i = 0; i < list->selected.size(); ++i) list->selected[i] = i >= first && i <= last;
    list->focus = first;
}

void media_collection::set_selected(size_t playlist, size_t item, bool selected) {
    host_playlist* list = playlist_at(playlist);
    if (list && item < list->selected.size()) list->selected[item] = selected;
}

void media_collection::set_focus(size_t playlist, size_t item) {
    host_playlist* list = playlist_at(playlist);
    // An item out of range clears the focus.
    if (list) list->focus = item < list->items.size() ? item : host_playlist::no_item;
}

void media_collection::get_selection(size_t playlist, metadb_handle_list& out) const {
    if (playlist >= m_playlists.size()) return;
    const host_playlist& list = m_playlists[playlist];
    for (size_t i = 0; i < list.items.size(); ++i)
        if (list.selected[i]) out.add_item(list.items[i].get_ptr());
}

void media_collection::add_to_active_playlist(const std::vector<std::string>& paths) {
    host_playlist fresh;
    host_playlist* list = playlist_at(m_active);
    // With no active playlist, a "Default" playlist is built locally and kept only after its file
    // was written.
    if (!list) {
        fresh.name = "Default";
        fresh.file_name = L"Default" + std::wstring(kPlaylistSuffix);
        list = &fresh;
    }
    if (list->locked) throw message_exception("the playlist " + list->name + " is locked");
    // The file takes the paths as a user would write them; the playlist the handles.
    std::vector<std::string> lines;
    std::vector<service_ptr_t<metadb_handle>> handles;
    for (const std::string& path : paths) {
        std::string canonical = local_canonical_path(path);
        // A single non-local path rejects the whole call before anything is written.
        if (canonical.empty()) throw message_exception("not a local file: " + path);
        lines.push_back(local_path_of(canonical));
        handles.push_back(m_tracks.handle_for(canonical, 0));
    }
    // The result is not checked, and the call fails when the folder already exists; any real
    // problem surfaces through the append below.
    CreateDirectoryW(m_playlist_folder.c_str(), nullptr);
    if (std::optional<std::string> failure =
            failure_of([&] { append_to_track_list_file(m_playlist_folder + L"\\" + list->file_name, lines); }))
        throw message_exception("could not save the playlist " + list->name + ": " + *failure);
    list->items.insert(list->items.end(), handles.begin(), handles.end());
    list->selected.resize(list->items.size(), false);
    // A fresh playlist is added only now and becomes the active one.
    if (list == &fresh) {
        m_playlists.push_back(std::move(fresh));
        m_active = m_playlists.size() - 1;
    }
}

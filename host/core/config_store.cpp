/*
 * Keeps one configuration file per component in one folder, named after the component's file name,
 * so "a.dll" maps to folder\a.dll.cfg. A missing or unreadable file loads as empty bytes. Saving
 * goes through write_file_replacing, and a damaged file can be copied aside next to the original.
 */
#include "config_store.h"

#include <windows.h>

#include "atomic_file.h"
#include "frame/api/exceptions.h"
#include "frame/handles_win.h"
#include "frame/utf16_win.h"

config_store::config_store(std::wstring folder) : m_folder(std::move(folder)) {
    // The result is not checked: an existing folder is fine, and a real failure shows up later
    // when save throws.
    CreateDirectoryW(m_folder.c_str(), nullptr);
}

std::wstring config_store::path_of(const std::string& component_file_name) const {
    return m_folder + L"\\" + utf8_to_wide(component_file_name) + L".cfg";
}

std::vector<uint8_t> config_store::load(const std::string& component_file_name) const {
    std::vector<uint8_t> bytes;
    file_handle_t file(CreateFileW(path_of(component_file_name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    if (!file) return bytes;
    LARGE_INTEGER size{};
    // Files above 0x7FFFFFFF bytes load as empty, which keeps the size within one ReadFile DWORD
    // count.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFFF) return bytes;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // A failed read counts as zero bytes, and a short read keeps only what arrived. An empty file
    // skips the call.
    if (!bytes.empty() && !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
    bytes.resize(got);
    return bytes;
}

void config_store::save(const std::string& component_file_name, const std::vector<uint8_t>& bytes) const {
    write_file_replacing(path_of(component_file_name), bytes.data(), bytes.size());
}

std::wstring config_store::keep_damaged_copy(const std::string& component_file_name) const {
    std::wstring source = path_of(component_file_name);
    std::wstring copy = source + L".damaged";
    // FALSE overwrites an earlier damaged copy. The empty answer means the copy failed, for
    // example because there is no source file.
    return CopyFileW(source.c_str(), copy.c_str(), FALSE) ? copy : std::wstring();
}

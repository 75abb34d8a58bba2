// Helpers for the Windows tests: scratch folders, component folders assembled from
// the build's DLLs, and hosts that run in the test process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/component_loader.h"
#include "core/host.h"
#include "core/host_menu.h"
#include "core/host_services.h"
#include "core/script_runner.h"
#include "frame/api/host_api_win.h"
#include "frame/utf16_win.h"
#include "message_pump.h"

// The folder of the running test program (the build's bin folder).
std::wstring program_folder();

// A fresh folder under the temporary folder, removed with everything in it at the end.
class scratch_folder {
public:
    scratch_folder();
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    const std::wstring& path() const { return m_path; }
    std::wstring sub(const std::wstring& name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

// Copies DLLs into `folder` (created when missing). Names are looked up in the
// components folder, then among the test components; "a=b" copies a under the name b.
void copy_components(const std::wstring& folder, const std::vector<std::wstring>& names);

// Options for an in-process host without a visible window.
host_options test_host_options(const std::wstring& components, const std::wstring& profile);

bool has_line(const std::vector<std::string>& lines, const std::string& line);
// True when some line starts with `prefix`.
bool has_line_starting(const std::vector<std::string>& lines, const std::string& prefix);

std::vector<uint8_t> read_file(const std::wstring& path);
void write_file(const std::wstring& path, const std::vector<uint8_t>& bytes);
bool file_exists(const std::wstring& path);

// Gives the host's playlist view the keyboard focus, as a click would, and answers the
// screen point just below track `index` of it, where the user right-clicks.
POINT point_below_playlist_item(HWND main_window, int index);

// The one instance of T's class in a host's registry (fails the test otherwise).
template <class T>
service_ptr_t<T> only_instance(host& h) {
    auto all = h.registry().all_of<T>();
    return all.size() == 1 ? all[0] : service_ptr_t<T>();
}

// Presses `key` on the keyboard (with Ctrl held when `control`), as the user does: the
// window with the focus gets it through the message queue.
void press_key(WORD key, bool control = false);
// What vlhost's message loop offers each message first: the windows registered with the
// host's modeless-dialog service get their keyboard handling (Tab, Enter, Escape). For
// the shared pump (message_pump.h); `h` must outlive the filter.
message_filter host_dialog_keys(host& h);

// Helpers for the tests of the settings windows (the consent dialog and the
// preferences page): the host's own message loop, console line counts, screen pixels
// and comparable window geometry.
#pragma once

#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/component_loader.h"
#include "core/host.h"
#include "core/host_menu.h"
#include "core/host_services.h"
#include "core/script_runner.h"
#include "frame/api/host_api_win.h"
#include "test_support.h"

// Runs messages as the host's message loop does: the windows registered with the
// host's modeless-dialog service get their keyboard handling (Tab, Enter, Escape)
// first.
class host_loop {
public:
    explicit host_loop(host& h) : m_keys(host_dialog_keys(h)) {}
    // Until `done` answers true (then true) or `timeout_ms` passed (then false).
    bool run_until(const std::function<bool()>& done, DWORD timeout_ms) { return pump_until(done, timeout_ms, m_keys); }
    void run_for(DWORD ms) { pump_for(ms, m_keys); }

private:
    message_filter m_keys;
};

size_t count_lines_starting(const std::vector<std::string>& lines, const std::string& prefix);

// Where the dialog manager puts a control of a template: x, y, width and height in
// dialog units, each converted to pixels on its own.
RECT template_rect(HWND dialog, int x, int y, int width, int height);

// A control as a dialog template lays it out.
struct template_control {
    int id;  // -1 for a control without identifier
    const wchar_t* window_class;
    const char* text;   // nullptr: set at run time
    DWORD style;        // bits that must be set
    RECT dialog_units;  // x, y, width, height
    bool whole_height;  // false for a combo box, whose template height is its list's
};

// Checks the dialog's child windows, in creation order, against the template's
// controls: class, identifier, text, style bits and place; no other children.
template <size_t N>
void expect_template_controls(HWND dialog, const template_control (&controls)[N]) {
    expect_template_controls(dialog, controls, N);
}
void expect_template_controls(HWND dialog, const template_control* controls, size_t count);

// The colour the screen shows at `point` (screen coordinates).
COLORREF screen_pixel(POINT point);

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const POINT& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const RECT& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

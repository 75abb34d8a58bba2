/*
 * Helpers for the settings tests: console lines counted by prefix, template rectangles converted
 * from dialog units to pixels, a dialog's children checked against a control table, and one screen
 * pixel read through a captured bitmap.
 */
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include "frame/utf16_win.h"
#include "test_support.h"
#include "tests/support/screenshot_win.h"

size_t count_lines_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    size_t n = 0;
    // compare answers 0 only when the line begins with the whole prefix, so a line shorter than
    // the prefix never counts. An empty prefix counts every line.
    for (const std::string& line : lines) n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}

RECT template_rect(HWND dialog, int x, int y, int width, int height) {
    // Width and height ride in right and bottom, so MapDialogRect rounds each of them on its own.
    // Adding them to the converted origin afterwards gives the dialog manager's edges, which can
    // differ by a pixel from converting the right edge directly.
    RECT r = {x, y, width, height};
    MapDialogRect(dialog, &r);
    return {r.left, r.top, r.left + r.right, r.top + r.bottom};
}

void expect_template_controls(HWND dialog, const template_control* controls, size_t count) {
    HWND child = GetWindow(dialog, GW_CHILD);
    for (size_t i = 0; i < count; ++i) {
        const template_control& c = controls[i];
        ASSERT_TRUE(child) << c.id;
        SCOPED_TRACE(c.text ? c.text : std::to_string(c.id));
        wchar_t cls[64] = L"";
        GetClassNameW(child, cls, 64);
        EXPECT_EQ(0, _wcsicmp(c.window_class, cls));
        // A child created without an identifier reports 0xFFFF, which is compared as the table's
        // -1.
        EXPECT_EQ(c.id, GetDlgCtrlID(child) == 0xFFFF ? -1 : GetDlgCtrlID(child));
        if (c.text) {
            wchar_t text[1024] = L"";
            GetWindowTextW(child, text, 1024);
            EXPECT_EQ(c.text, wide_to_utf8(text));
        }
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
        // Only the listed bits must be set; any extra style bits pass.
        EXPECT_EQ(c.style, style & c.style);
        const RECT expected =
            template_rect(dialog, c.dialog_units.left, c.dialog_units.top, c.dialog_units.right, c.dialog_units.bottom);
        RECT actual;
        GetWindowRect(child, &actual);
        // Two points convert both corners of the rectangle from screen to dialog client
        // coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(expected.left, actual.left);
        EXPECT_EQ(expected.top, actual.top);
        if (c.whole_height) {
            EXPECT_EQ(expected, actual);
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // After the loop, child is the sibling after the last table entry; a non-null value means the
    // dialog has more children than the table.
    EXPECT_FALSE(child) << "no more controls than the template's";
}

COLORREF screen_pixel(POINT point) {
    const RECT one = {point.x, point.y, point.x + 1, point.y + 1};
    const std::vector<uint8_t> bmp = screen_bmp(one, 32);
    // A capture too short to hold one 32-bit pixel answers CLR_INVALID.
    if (bmp.size() < 4) return CLR_INVALID;
    const uint8_t* bgr = &bmp[bmp.size() - 4];  // the one pixel ends the file
    return RGB(bgr[2], bgr[1], bgr[0]);
}

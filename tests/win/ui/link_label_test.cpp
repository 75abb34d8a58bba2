// The link label on real windows: static controls of a dialog made from a template in
// the dialog font, driven through the dialog manager's message loop, and checked by
// the notifications its parent receives and by the pixels it paints.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/screenshot_win.h"
#include "tests/win/message_pump.h"
#include "upkeep/settings/link_label_win.h"

namespace {

// In a dialog item template: the class is given by its atom, which follows.
constexpr WORD kClassByAtom = 0xFFFF;

// kStaticAtom and kButtonAtom are the predefined class atoms that follow kClassByAtom in an item
// template. kLabelId is the id the tests look for in the recorded notices and in GetDlgItem.
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kButtonAtom = 0x0080;
constexpr int kLabelId = 1007;
// kBlue is the link colour the tests expect when the registry gives none. kRed and kGreen are
// colours the tests write to the registry and then look for. close_to allows for smoothing around
// each of them.
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kPurple = RGB(128, 0, 128);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 128, 0);
// One <A> pair with plain text before it and a full stop after it, so a test can click the prefix,
// the link and the suffix.
constexpr wchar_t kMarkupText[] = L"All aggregated data are publicly available <A>here</A>.";
// The default options for most tests. The tests expect LL_NOTIFYPARENT to make an activation reach
// the dialog as WM_COMMAND.
constexpr unsigned kDialogOptions = LL_NOTOOLTIP | LL_USETAGS | LL_NOTIFYPARENT;

// ---- A dialog from an in-memory template, recording what its children tell it ----

struct dialog_item {
    // Field order mirrors a DLGITEMTEMPLATE: control id, class atom and style, then position and
    // size in dialog units, then the window text. create_dialog adds WS_CHILD and WS_VISIBLE to
    // the style.
    WORD id;
    WORD atom;
    DWORD style;
    short x, y, cx, cy;
    std::wstring text;
};

// One message the dialog received from a child. For WM_COMMAND, id and code are LOWORD and HIWORD
// of wParam and `from` is lParam; for WM_NOTIFY they come from the NMHDR.
struct notice {
    UINT message;  // WM_COMMAND or WM_NOTIFY
    int id;
    int code;
    HWND from;
};
// Global because a dialog procedure gets no context pointer. SetUp, open and press_key clear it,
// so a test counts only what its own actions caused.
std::vector<notice> g_notices;

// Every message returns FALSE, so the dialog manager always does its default processing. The
// procedure records all WM_COMMAND and WM_NOTIFY messages from any child, the OK button included.
// That lets a test see a command from OK as a second, unwanted notice.
INT_PTR CALLBACK recording_dialog_proc(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) return FALSE;  // the test sets the focus itself
    if (message == WM_COMMAND)
        g_notices.push_back({WM_COMMAND, LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam)});
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        g_notices.push_back(
            {WM_NOTIFY, static_cast<int>(header->idFrom), static_cast<int>(header->code), header->hwndFrom});
    }
    return FALSE;
}

// The template is built as a WORD vector, so alignment can be judged by its WORD count. A DWORD
// goes in low word first, as the template layout expects.
void put_word(std::vector<WORD>& out, WORD w) { out.push_back(w); }
void put_dword(std::vector<WORD>& out, DWORD d) {
    out.push_back(LOWORD(d));
    out.push_back(HIWORD(d));
}
// Text is written as UTF-16 with a terminating zero. An empty string therefore becomes a single
// zero WORD, the same word that stands for an empty title or text.
void put_text(std::vector<WORD>& out, const std::wstring& text) {
    for (wchar_t c : text) out.push_back(static_cast<WORD>(c));
    out.push_back(0);
}

// A visible, topmost dialog in "MS Shell Dlg" at (left, top) on the screen.
HWND create_dialog(const std::wstring& title, short cx, short cy, const std::vector<dialog_item>& items, int left,
                   int top) {
    // The DLGTEMPLATE header comes first: style, extended style, item count, x, y, cx, cy, menu,
    // class and title. Because of DS_SETFONT, a point size and a face name follow the title.
    std::vector<WORD> t;
    put_dword(t, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME);
    put_dword(t, 0);
    // The item count must match the number of items written by the loop below, or the dialog
    // manager reads past the items.
    put_word(t, static_cast<WORD>(items.size()));
    // x and y stay 0 in the template; SetWindowPos places the dialog on the screen afterwards.
    put_word(t, 0);
    put_word(t, 0);
    put_word(t, static_cast<WORD>(cx));
    put_word(t, static_cast<WORD>(cy));
    put_word(t, 0);  // no menu
    put_word(t, 0);  // standard class
    put_text(t, title);
    // The point size, present only because the style has DS_SETFONT.
    put_word(t, 8);
    put_text(t, L"MS Shell Dlg");
    for (const dialog_item& item : items) {
        // An odd WORD count puts the next item two bytes past a four-byte boundary. One padding
        // WORD fixes that, counting from the vector's start.
        if (t.size() % 2) t.push_back(0);  // items start on a DWORD boundary
        put_dword(t, item.style | WS_CHILD | WS_VISIBLE);
        put_dword(t, 0);
        put_word(t, static_cast<WORD>(item.x));
        put_word(t, static_cast<WORD>(item.y));
        put_word(t, static_cast<WORD>(item.cx));
        put_word(t, static_cast<WORD>(item.cy));
        put_word(t, item.id);
        // Class given as the 0xFFFF marker followed by the atom, instead of a class name string.
        put_word(t, kClassByAtom);
        put_word(t, item.atom);
        put_text(t, item.text);
        // A zero count of creation bytes ends the item.
        put_word(t, 0);  // no creation data
    }
    // The dialog is modeless and records through recording_dialog_proc. A malformed template
    // yields null, which SetUp's ASSERT_NE then reports in each test.
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                             nullptr, recording_dialog_proc, 0);
    // Topmost and shown, so SetCursorPos in the hover test lands on the control and the gallery's
    // screen capture sees the dialog. SWP_NOSIZE keeps the size computed from the template.
    if (dialog) SetWindowPos(dialog, HWND_TOPMOST, left, top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    return dialog;
}

// Runs the dialog's message loop until the queue is empty and `ms` have passed.
void pump(HWND dialog, DWORD ms = 0) { pump_for(ms, dialog_keys(dialog)); }

// ---- Pixels of a painted control ----

struct picture {
    // Pixels are stored row by row, so at(x, y) reads element y * width + x, with no bounds check.
    // For example, (3, 2) in a picture 10 wide is element 23.
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A 32-bit DIB keeps each pixel as the bytes blue, green, red, unused. RGB takes red first, so
// byte 2 becomes red: bytes FF,00,00 turn into RGB(0,0,255), which is blue.
picture from_dib(const void* bits, int width, int height) {
    picture p;
    p.width = width;
    p.height = height;
    const auto* bgra = static_cast<const BYTE*>(bits);
    for (int i = 0; i < width * height; ++i) p.pixels.push_back(RGB(bgra[4 * i + 2], bgra[4 * i + 1], bgra[4 * i]));
    return p;
}

// Owns a memory DC with a top-down 32-bit DIB section selected into it. The destructor first puts
// the DC's previous bitmap back, because a bitmap still selected into a DC cannot be deleted.
struct memory_bitmap {
    memory_bitmap(int width, int height) : width(width), height(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes row 0 the top row, so picture coordinates equal the control's
        // client coordinates.
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        // `bits` receives the DIB section's own pixel memory. It stays valid until the destructor
        // deletes the bitmap.
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        previous = SelectObject(dc, bitmap);
        RECT all{0, 0, width, height};
        HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));  // shows what nobody painted
        FillRect(dc, &all, magenta);
        DeleteObject(magenta);
    }
    ~memory_bitmap() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // GdiFlush makes GDI finish any batched drawing before the pixel memory is read.
    picture read() const {
        GdiFlush();
        return from_dib(bits, width, height);
    }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    void* bits = nullptr;
};

// What the control paints into its client area.
picture capture(HWND control) {
    // The bitmap is the size of the client area. WM_PRINTCLIENT with PRF_CLIENT asks the control
    // to paint into the bitmap's DC. The result therefore does not depend on what is visible on
    // the screen.
    RECT client{};
    GetClientRect(control, &client);
    memory_bitmap bitmap(client.right, client.bottom);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bitmap.dc), PRF_CLIENT);
    return bitmap.read();
}

using pixel_test = std::function<bool(COLORREF)>;

// Each channel is compared on its own against the tolerance. With the default 60, RGB(40,30,230)
// counts as blue, while purple RGB(128,0,128) does not, because red differs by 128.
pixel_test close_to(COLORREF colour, int tolerance = 60) {
    return [=](COLORREF p) {
        return std::abs(GetRValue(p) - GetRValue(colour)) <= tolerance &&
               std::abs(GetGValue(p) - GetGValue(colour)) <= tolerance &&
               std::abs(GetBValue(p) - GetBValue(colour)) <= tolerance;
    };
}
// Text drawn in black, smoothed edges included: grey and clearly darker than the
// dialog's background.
bool ink(COLORREF p) {
    // Nearly grey means the channels are within 16 of each other; dark means red is below 170.
    // Blue RGB(0,0,255) fails the grey check because |g - b| is 255, and a light face colour with
    // red of 170 or more also fails.
    int r = GetRValue(p), g = GetGValue(p), b = GetBValue(p);
    return std::abs(r - g) < 16 && std::abs(g - b) < 16 && r < 170;
}
// Pixels that differ between two pictures of the same control.
int differences(const picture& a, const picture& b) {
    // Pixels are compared by index up to the shorter picture. Callers therefore pass two captures
    // of one control at one size, so indices name the same positions.
    int n = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i] ? 1 : 0;
    return n;
}

// The empty state sets left and top to INT_MAX and right and bottom to -1, so the first hit in
// find sets all four edges. empty() only checks right.
struct box {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // right and bottom inclusive
    bool empty() const { return right < 0; }
    // Edges are inclusive: left 3 and right 7 give a width of 5.
    int width() const { return right - left + 1; }
    POINT centre() const { return POINT{(left + right) / 2, (top + bottom) / 2}; }
};

// Only columns from from_x up to the smaller of to_x and the width are scanned. So find(p, ink, 0,
// link.left) looks left of the link only, and find(p, ink, link.right + 1) looks right of it only.
box find(const picture& p, const pixel_test& test, int from_x = 0, int to_x = INT_MAX) {
    box b;
    for (int y = 0; y < p.height; ++y)
        for (int x = from_x; x < p.width && x < to_x; ++x)
            if (test(p.at(x, y))) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

int count(const picture& p, const pixel_test& test) {
    int n = 0;
    for (COLORREF c : p.pixels) n += test(c) ? 1 : 0;
    return n;
}

// An underline: one row where the colour runs across nearly the whole text.
bool underlined(const picture& p, const pixel_test& test) {
    // The bounding box of the matching pixels is taken first. Any row where at least nine tenths
    // of the box width matches counts as an underline: a box 40 wide needs a run of 36. Boxes
    // under 6 pixels wide are rejected, since glyph strokes alone could fill rows that narrow.
    box text = find(p, test);
    if (text.empty() || text.width() < 6) return false;
    for (int y = text.top; y <= text.bottom; ++y) {
        int run = 0;
        for (int x = text.left; x <= text.right; ++x) run += test(p.at(x, y)) ? 1 : 0;
        if (run >= text.width() * 9 / 10) return true;
    }
    return false;
}

// ---- The registry colours, saved and restored around every test ----

constexpr wchar_t kColourKey[] = L"Software\\Microsoft\\Internet Explorer\\Settings";

// On construction it saves the value's type and bytes, if the value exists, and then deletes it,
// so code under test sees no value. The destructor writes the saved bytes back, or deletes
// whatever the test left behind. m_name is kept as a pointer, so the string must outlive the
// object; the callers pass literals.
class saved_registry_value {
public:
    explicit saved_registry_value(const wchar_t* name) : m_name(name) {
        // Opens the key under HKEY_CURRENT_USER with read and write access, creating it if it is
        // absent.
        RegCreateKeyExW(HKEY_CURRENT_USER, kColourKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr);
        DWORD size = 0;
        // The first query passes no buffer and only learns the size. The second fills the buffer,
        // and m_present is set only if that read succeeds.
        if (RegQueryValueExW(m_key, m_name, nullptr, &m_type, nullptr, &size) == ERROR_SUCCESS) {
            m_data.resize(size);
            m_present = RegQueryValueExW(m_key, m_name, nullptr, &m_type, m_data.data(), &size) == ERROR_SUCCESS;
        }
        RegDeleteValueW(m_key, m_name);
    }
    ~saved_registry_value() {
        if (m_present)
            RegSetValueExW(m_key, m_name, 0, m_type, m_data.data(), static_cast<DWORD>(m_data.size()));
        else
            RegDeleteValueW(m_key, m_name);
        RegCloseKey(m_key);
    }
    // ASSERT_EQ in a void member returns from set alone, not from the calling test; the test still
    // gets the failure recorded.
    void set(DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(m_key, m_name, 0, type, static_cast<const BYTE*>(data), size));
    }
    // The size includes the terminating zero: "255,0,0" has 7 characters and gives 16 bytes.
    void set_text(const std::wstring& text) {
        set(REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

private:
    const wchar_t* m_name;
    HKEY m_key = nullptr;
    DWORD m_type = 0;
    std::vector<BYTE> m_data;
    bool m_present = false;
};

// ---- Fixture: one dialog with one label, an OK button and a plain static ----

struct label_setup {
    // Aggregate order matters, since tests write open({text, options, style, cx, cy}) and leave
    // trailing fields at these defaults.
    std::wstring text;
    unsigned options = kDialogOptions;
    DWORD static_style = SS_LEFT | WS_TABSTOP;
    // 285 by 8 dialog units holds one line of text in the dialog font.
    short cx = 285;  // dialog units
    short cy = 8;
};

// One dialog per test suite (Wine takes seconds to take a top-level window off the
// screen); each test adds its own controls to it and removes them at the end.
class LinkLabel : public ::testing::Test {
protected:
    // One OK button, a default push button, sits at the bottom right and holds the focus between
    // tests. The dialog goes to screen position 700,600.
    static void SetUpTestSuite() {
        s_dialog =
            create_dialog(L"Link label test", 300, 60,
                          {{IDOK, kButtonAtom, BS_DEFPUSHBUTTON | WS_TABSTOP, 240, 40, 50, 14, L"OK"}}, 700, 600);
    }
    static void TearDownTestSuite() {
        DestroyWindow(s_dialog);
        s_dialog = nullptr;
    }
    // The ASSERT stops each test at once if SetUpTestSuite could not create the dialog.
    void SetUp() override {
        ASSERT_NE(nullptr, s_dialog);
        g_notices.clear();
    }
    // Every control a test added is destroyed, then pending messages are handled and the focus
    // goes back to OK, so each test starts alike. m_label is destroyed later with the fixture,
    // after its control is gone.
    void TearDown() override {
        for (HWND control : m_controls) DestroyWindow(control);
        pump(s_dialog);
        SetFocus(GetDlgItem(s_dialog, IDOK));
    }

    // A static control in the dialog's font; position and size in dialog units.
    HWND add_static(int id, DWORD style, short x, short y, short cx, short cy, const std::wstring& text) {
        // MapDialogRect turns dialog units into pixels using the dialog's font, so a control made
        // here matches one made from a template.
        RECT place{x, y, x + cx, y + cy};
        MapDialogRect(s_dialog, &place);
        HWND control = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                       place.right - place.left, place.bottom - place.top, s_dialog,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        // A static made with CreateWindowExW starts in the system font; the dialog's font is given
        // to it here. Passing FALSE skips the redraw, since the window is new.
        SendMessageW(control, WM_SETFONT, SendMessageW(s_dialog, WM_GETFONT, 0, 0), FALSE);
        // Recorded so TearDown destroys it. remove takes it off this list.
        m_controls.push_back(control);
        return control;
    }

    // Adds control kLabelId and makes it the fixture's label; the OK button keeps the focus.
    void open(const label_setup& setup) {
        // The fixture label always sits at 7,7 in dialog units, with the id kLabelId.
        m_control = add_static(kLabelId, setup.static_style, 7, 7, setup.cx, setup.cy, setup.text);
        // Options are set before attach here, and in every other test in this file.
        m_label.set_options(setup.options);
        ASSERT_TRUE(m_label.attach(m_control));
        // Focus goes to OK and messages are handled. The notices caused by creating and attaching
        // are then cleared, so the test counts only its own actions.
        SetFocus(GetDlgItem(s_dialog, IDOK));
        pump(s_dialog);
        g_notices.clear();
    }
    HWND control() const { return m_control; }

    // Another label on a control of its own, for tables of cases.
    HWND add_label(AULinkLabel& label, unsigned options, const std::wstring& text, DWORD style = SS_LEFT) {
        // The id grows with the number of controls, so labels that exist together never share one:
        // with only the fixture label present, the next id is 1008. The label goes at y 20, below
        // the fixture label.
        HWND control = add_static(kLabelId + 1 + static_cast<int>(m_controls.size()), style, 7, 20, 285, 8, text);
        label.set_options(options);
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros work only in functions
        // returning void.
        EXPECT_TRUE(label.attach(control));
        return control;
    }
    // The control must be in m_controls. Erasing it there keeps TearDown from destroying it a
    // second time.
    void remove(HWND control) {
        DestroyWindow(control);
        m_controls.erase(std::find(m_controls.begin(), m_controls.end(), control));
    }

    // Posting the mouse messages sends them to the label in client coordinates without moving the
    // real cursor. pump then dispatches them through the dialog's message loop.
    void post_click(POINT down, POINT up) {
        PostMessageW(control(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
        PostMessageW(control(), WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
        pump(s_dialog);
    }
    void post_click(POINT at) { post_click(at, at); }
    // A key as the keyboard delivers it to the focused control, through the dialog manager.
    void press_key(WPARAM key) {
        // The control is focused first, so keys pass through the dialog manager as they would for
        // the focused control. Notices from the focus change are cleared before the key is sent.
        SetFocus(control());
        pump(s_dialog);
        g_notices.clear();
        // lParam 1 is a repeat count of one. For the key up, bits 30 and 31 are also set: the key
        // was down and is now being released.
        PostMessageW(control(), WM_KEYDOWN, key, 1);
        PostMessageW(control(), WM_KEYUP, key, 0xC0000001);
        pump(s_dialog);
    }
    // Where the link is drawn, found by its colour.
    box link_box(COLORREF colour = kBlue) { return find(capture(control()), close_to(colour)); }

    // Only WM_COMMAND messages with the label's id are counted. Notices from other controls and
    // WM_NOTIFY messages are ignored.
    int commands_from_label() const {
        int n = 0;
        for (const notice& each : g_notices) n += each.message == WM_COMMAND && each.id == kLabelId ? 1 : 0;
        return n;
    }
    // Builds the failure text, for example "WM_COMMAND 1007/0; " for one activation of the label.
    std::string notices_text() const {
        std::string out;
        for (const notice& n : g_notices)
            out += (n.message == WM_COMMAND ? "WM_COMMAND " : "WM_NOTIFY ") + std::to_string(n.id) + "/" +
                   std::to_string(n.code) + "; ";
        return out;
    }

    // Shared by every test in the suite. It is created once in SetUpTestSuite and destroyed in
    // TearDownTestSuite.
    static HWND s_dialog;
    // Declared before m_label, so both colour values are cleared before the label is constructed.
    // They are restored only after it is destroyed.
    saved_registry_value m_anchor{L"Anchor Color"};
    saved_registry_value m_visited{L"Anchor Color Visited"};
    std::vector<HWND> m_controls;
    HWND m_control = nullptr;
    AULinkLabel m_label;
};
HWND LinkLabel::s_dialog = nullptr;

// ---- Pure functions ----

std::string narrow(std::wstring_view text) { return std::string(text.begin(), text.end()); }

// Expected values use the COLORREF layout, with red in the low byte. For " 12, +34,56": 12 is
// 0x0C, 34 is 0x22 and 56 is 0x38, giving 0x0038220C. For "256,257,-2" the low bytes are 00, 01
// and FE, giving 0x00FE0100.
TEST(LinkColourText, ParsesRedGreenBlueOrAnswersMinusOne) {
    struct row {
        const wchar_t* text;
        long expected;
    } rows[] = {
        {L"0,0,255", 0x00FF0000},
        {L"255,0,0", 0x000000FF},
        {L"0,128,0", 0x00008000},
        {L" 12, +34,56", 0x0038220C},  // leading spaces and a sign
        {L"10x,20y,30z", 0x001E140A},  // each field stops at its first non-digit
        {L"256,257,-2", 0x00FE0100},   // lowest 8 bits of each
        {L"1,2,3,4", 0x00030201},      // the third field is the rest: "3,4" reads as 3
        {L"a,b,c", 0},
        {L",,5", 0x00050000},
        {L"255,0", -1},  // two fields
        {L"255", -1},    // one field
        {L"", -1},       // nothing
        {L"1,2,", -1},   // empty third field
        {L",,", -1},
        {L"-1,0,0", -1},  // -1 in a field is no colour
        {L"0,-1,0", -1},
        {L"0,0,-1", 0x00FF0000},  // the third field is not checked for -1
    };
    // Each failure names the text of the row that failed.
    for (const row& r : rows) EXPECT_EQ(r.expected, parse_link_colour(r.text)) << "text \"" << narrow(r.text) << "\"";
}

// Each row gives the text before the link, the link text, the text after it, and whether a link
// was found at all.
TEST(LinkMarkup, SplitsAtTheTagsIgnoringCase) {
    struct row {
        const wchar_t* text;
        const char* prefix;
        const char* link;
        const char* suffix;
        bool has_link;
    } rows[] = {
        {kMarkupText, "All aggregated data are publicly available ", "here", ".", true},
        {L"<A>Update now</A> here or using the main menu", "", "Update now", " here or using the main menu", true},
        {L"Click <a>here</a> to see", "Click ", "here", " to see", true},
        {L"Click <a>here</A> mixed", "Click ", "here", " mixed", true},
        {L"See <A>here</A>", "See ", "here", "", true},  // no suffix
        {L"<A></A>", "", "", "", true},
        {L"Plain text", "Plain text", "", "", false},  // no link part; all of it is shown plainly
        {L"", "", "", "", false},
        {L"x < y <A>z</A>", "x < y ", "z", "", true},
        {L"a </A> b <A>c</A>", "a </A> b ", "c", "", true},  // a closing tag before the opening one is text
        {L"<A>x</A> <A>y</A>", "", "x", " <A>y</A>", true},  // one link; the rest is text
        {L"open <A>to the end", "open ", "to the end", "", true},
        {L"ends in <A", "ends in <A", "", "", false},
        {L"ends in <A>text</", "ends in ", "text</", "", true},
        {L"<B>bold</B>", "<B>bold</B>", "", "", false},
    };
    // The four parts are checked separately, so one failure shows which part went wrong.
    for (const row& r : rows) {
        link_markup parts = split_link_markup(r.text);
        std::string where = "text \"" + narrow(r.text) + "\"";
        EXPECT_EQ(r.prefix, narrow(parts.prefix)) << where;
        EXPECT_EQ(r.link, narrow(parts.link)) << where;
        EXPECT_EQ(r.suffix, narrow(parts.suffix)) << where;
        EXPECT_EQ(r.has_link, parts.has_link) << where;
    }
}

// ---- Markup on a real control ----

// For each text: the link is drawn blue and underlined, a click on it sends one
// command, and clicks on the text around it send nothing.
class LinkLabelMarkup : public LinkLabel, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(LinkLabelMarkup, OnlyTheMarkedPartIsLive) {
    // Only the text is given, so the label gets kDialogOptions and a one-line control.
    open({GetParam()});
    picture painted = capture(control());
    box link = find(painted, close_to(kBlue));
    ASSERT_FALSE(link.empty());
    EXPECT_TRUE(underlined(painted, close_to(kBlue)));

    // The dark text left of the link and the dark text right of it are found separately. Blue link
    // pixels never pass ink.
    box before = find(painted, ink, 0, link.left);
    box after = find(painted, ink, link.right + 1);
    ASSERT_FALSE(before.empty() && after.empty()) << "the text around the link is drawn";
    // Each plain region is clicked three times: at the centre and at two opposite corners of its
    // ink box. Empty regions are skipped, such as the prefix when the link starts the text.
    for (const box& plain : {before, after}) {
        if (plain.empty()) continue;
        post_click(plain.centre());
        post_click(POINT{plain.left, plain.top});
        post_click(POINT{plain.right, plain.bottom});
    }
    EXPECT_EQ(0u, g_notices.size()) << notices_text();

    // One click on the link must yield exactly one WM_COMMAND from the label, with code 0 and the
    // control as sender.
    post_click(link.centre());
    ASSERT_EQ(1u, g_notices.size()) << notices_text();
    EXPECT_EQ(static_cast<UINT>(WM_COMMAND), g_notices[0].message);
    EXPECT_EQ(kLabelId, g_notices[0].id);
    EXPECT_EQ(0, g_notices[0].code);
    EXPECT_EQ(control(), g_notices[0].from);
}

// The texts put the link in the middle, with a short suffix, and at the very start.
INSTANTIATE_TEST_SUITE_P(Texts, LinkLabelMarkup,
                         ::testing::Values(kMarkupText,
                                           L"Click <a>here</a> to see what information specifically are collected.",
                                           L"<A>Update now</A> here or using the main menu command manually."));

TEST_F(LinkLabel, FullStopAfterTheLinkIsDrawnInTheNormalColour) {
    open({kMarkupText});
    picture painted = capture(control());
    box link = find(painted, close_to(kBlue));
    ASSERT_FALSE(link.empty());
    box full_stop = find(painted, ink, link.right + 1);
    ASSERT_FALSE(full_stop.empty());
    // Nothing blue lies right of the link, so the full stop is outside the link. The gap check
    // below shows it is still drawn next to the link.
    EXPECT_TRUE(find(painted, close_to(kBlue), link.right + 1).empty());
    EXPECT_LT(full_stop.right - link.right, 8) << "the full stop follows the link closely";
}

TEST_F(LinkLabel, TextWithoutOpeningTagIsDrawnPlainAndHasNoLivePart) {
    // The default options include LL_USETAGS, but the text has no <A>.
    open({L"Nothing to click in this text."});
    picture painted = capture(control());
    EXPECT_EQ(0, count(painted, close_to(kBlue)));
    box text = find(painted, ink);
    ASSERT_FALSE(text.empty()) << "the text is still shown";
    post_click(text.centre());
    post_click(POINT{text.left + 1, text.top + 1});
    press_key(VK_RETURN);
    press_key(VK_SPACE);
    // Only the label's commands are counted, so notices from other controls during Enter and Space
    // do not count.
    EXPECT_EQ(0, commands_from_label()) << notices_text();
}

TEST_F(LinkLabel, LinkAtTheEndHasNothingAfterIt) {
    open({L"Read the notes <A>here</A>"});
    picture painted = capture(control());
    box link = find(painted, close_to(kBlue));
    ASSERT_FALSE(link.empty());
    EXPECT_TRUE(find(painted, ink, link.right + 1).empty());
    // A click 3 pixels right of the link, at its middle row, lands on empty control area.
    post_click(POINT{link.right + 3, link.centre().y});
    EXPECT_EQ(0u, g_notices.size()) << notices_text();
}

// ---- Registry colours ----

TEST_F(LinkLabel, AnchorColourFromTheRegistry) {
    // Each row writes the value with a given registry type and byte length, then says which colour
    // the link must show.
    struct row {
        const char* what;
        std::function<void(saved_registry_value&)> set;
        COLORREF expected;
    } rows[] = {
        {"\"255,0,0\" is red", [](saved_registry_value& v) { v.set_text(L"255,0,0"); }, kRed},
        {"11 characters fit", [](saved_registry_value& v) { v.set_text(L"255,000,000"); }, kRed},
        {"expandable string", [](saved_registry_value& v) { v.set(REG_EXPAND_SZ, L"255,0,0", 16); }, kRed},
        {"two fields keep blue", [](saved_registry_value& v) { v.set_text(L"255,0"); }, kBlue},
        {"12 characters keep blue", [](saved_registry_value& v) { v.set_text(L"255,0000,000"); }, kBlue},
        {"far too long keeps blue", [](saved_registry_value& v) { v.set_text(L"255,0,0 and then some more"); }, kBlue},
        {"a number keeps blue",
         [](saved_registry_value& v) {
             // A REG_DWORD holding 0xFF is not text, and the row expects it to be ignored.
             DWORD red = 0xFF;
             v.set(REG_DWORD, &red, sizeof red);
         },
         kBlue},
        {"no terminator keeps blue", [](saved_registry_value& v) { v.set(REG_SZ, L"255,0,0X", 14); }, kBlue},
        {"odd byte length keeps blue", [](saved_registry_value& v) { v.set(REG_SZ, L"255,0,0", 15); }, kBlue},
        {"empty keeps blue", [](saved_registry_value& v) { v.set(REG_SZ, L"", 0); }, kBlue},
        {"missing keeps blue", [](saved_registry_value&) {}, kBlue},
    };
    // Each row makes its own saved_registry_value inside an inner scope. That instance saves and
    // deletes the already empty value and removes it again at scope end, so no row sees another
    // row's value.
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        {
            saved_registry_value value(L"Anchor Color");
            r.set(value);
            AULinkLabel label;
            // A fresh label is attached after the value is written, so it sees this row's value.
            HWND control = add_label(label, kDialogOptions, kMarkupText);
            picture painted = capture(control);
            // More than ten pixels in the expected colour, and none in the other of red and blue,
            // so the label does not mix its colours.
            EXPECT_GT(count(painted, close_to(r.expected)), 10);
            for (COLORREF other : {kRed, kBlue}) {
                if (other != r.expected) {
                    EXPECT_EQ(0, count(painted, close_to(other)));
                }
            }
            remove(control);
        }
    }
}

// ---- Activation ----

TEST_F(LinkLabel, EnterSpaceAndClickEachSendExactlyOneCommand) {
    // The rows' byte counts: 16 bytes is "255,0,0" plus its terminator; 14 bytes is the first
    // seven characters of "255,0,0X" with no terminator; 15 is an odd length.
    open({kMarkupText});
    box link = link_box();
    ASSERT_FALSE(link.empty());

    // Enter on the focused label must give one notice from the label with code 0, and no command
    // from the OK default button.
    press_key(VK_RETURN);
    ASSERT_EQ(1u, g_notices.size()) << "Enter activates the link, not the default button: " << notices_text();
    EXPECT_EQ(kLabelId, g_notices[0].id);
    EXPECT_EQ(0, g_notices[0].code);

    // press_key clears the notices first, so exactly one notice is expected again.
    press_key(VK_SPACE);
    ASSERT_EQ(1u, g_notices.size()) << notices_text();
    EXPECT_EQ(kLabelId, g_notices[0].id);

    // post_click does not clear the notices, so the test clears them here.
    g_notices.clear();
    post_click(link.centre());
    ASSERT_EQ(1u, g_notices.size()) << notices_text();
    EXPECT_EQ(kLabelId, g_notices[0].id);

    // Other characters do nothing.
    press_key('A');
    // Tab moves the focus away, so only the label's commands are counted.
    press_key(VK_TAB);
    EXPECT_EQ(0, commands_from_label()) << notices_text();
}

TEST_F(LinkLabel, ClickTakesTheFocus) {
    open({kMarkupText});
    SetFocus(GetDlgItem(s_dialog, IDOK));
    // Only the button press is posted, so the test can check that the label took both the focus
    // and the mouse capture in between.
    PostMessageW(control(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(link_box().centre().x, link_box().centre().y));
    pump(s_dialog);
    EXPECT_EQ(control(), GetFocus());
    EXPECT_EQ(control(), GetCapture());
    // The release at 0,0 must end the capture; no notice is checked here.
    PostMessageW(control(), WM_LBUTTONUP, 0, 0);
    pump(s_dialog);
    EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(LinkLabel, FocusRectangleWhileFocused) {
    open({kMarkupText});
    picture unfocused = capture(control());
    box link = find(unfocused, close_to(kBlue));
    SetFocus(control());
    pump(s_dialog);
    picture focused = capture(control());
    // At least as many pixels change as the link is wide, which fits a frame drawn along the link.
    EXPECT_GE(differences(unfocused, focused), link.width()) << "a dotted frame around the link";
    // Each changed pixel's column must lie within 3 pixels of the link's box on either side. Rows
    // are not checked.
    for (size_t i = 0; i < focused.pixels.size(); ++i) {
        int x = static_cast<int>(i) % focused.width;
        if (focused.pixels[i] != unfocused.pixels[i]) {
            ASSERT_TRUE(x >= link.left - 3 && x <= link.right + 3) << x;
        }
    }
    // Once the focus leaves, the painting must match the unfocused capture exactly.
    SetFocus(GetDlgItem(s_dialog, IDOK));
    pump(s_dialog);
    EXPECT_EQ(0, differences(unfocused, capture(control())));
}

TEST_F(LinkLabel, PressInsideReleasedOutsideSendsNothing) {
    open({kMarkupText});
    box link = link_box();
    ASSERT_FALSE(link.empty());
    // Each press is on the link and each release is outside it: 20 pixels left, 40 pixels right,
    // and 30 pixels below.
    post_click(link.centre(), POINT{link.left - 20, link.centre().y});
    post_click(link.centre(), POINT{link.right + 40, link.centre().y});
    post_click(link.centre(), POINT{link.centre().x, link.bottom + 30});
    EXPECT_EQ(0u, g_notices.size()) << notices_text();
    EXPECT_EQ(nullptr, GetCapture());
}

// The static would tell its parent about clicks itself (STN_CLICKED, STN_DBLCLK
// arrive as WM_COMMAND from the control), which the parent cannot tell from an
// activation.
TEST_F(LinkLabel, DoubleClickIsOneActivationAndClicksBesideTheLinkStaySilent) {
    // The four messages are posted before one pump, so they are handled in a row.
    open({kMarkupText});
    box link = link_box();
    POINT at = link.centre();
    PostMessageW(control(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(control(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    PostMessageW(control(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(control(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    pump(s_dialog);
    // The press, release, double click and release together must give exactly one notice.
    EXPECT_EQ(1u, g_notices.size()) << notices_text();

    g_notices.clear();
    // Column 2 lies in the text before the link in kMarkupText.
    POINT beside{2, at.y};
    PostMessageW(control(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(beside.x, beside.y));
    PostMessageW(control(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(beside.x, beside.y));
    pump(s_dialog);
    EXPECT_EQ(0u, g_notices.size()) << notices_text();
}

TEST_F(LinkLabel, NotifyClickSendsOneClickNotification) {
    // LL_NOTIFYCLICK is added to the default options.
    open({kMarkupText, kDialogOptions | LL_NOTIFYCLICK});
    post_click(link_box().centre());
    ASSERT_EQ(1u, g_notices.size()) << notices_text();
    // With LL_NOTIFYCLICK, activation must arrive as WM_NOTIFY with NM_CLICK, carrying the label's
    // id and handle.
    EXPECT_EQ(static_cast<UINT>(WM_NOTIFY), g_notices[0].message);
    EXPECT_EQ(kLabelId, g_notices[0].id);
    EXPECT_EQ(NM_CLICK, g_notices[0].code);
    EXPECT_EQ(control(), g_notices[0].from);
    // Space must give the same NM_CLICK notification as a click.
    press_key(VK_SPACE);
    ASSERT_EQ(1u, g_notices.size()) << notices_text();
    EXPECT_EQ(NM_CLICK, g_notices[0].code);
}

// ---- Layout ----

TEST_F(LinkLabel, CentredPlainLinkIsCentredAndLiveOnlyOverItsText) {
    // Without LL_USETAGS the whole text is the link. SS_CENTER is used in a control 155 dialog
    // units wide, wider than the text.
    open({L"Click here to show hidden updates.", LL_NOTIFYPARENT | LL_NOTOOLTIP, SS_CENTER | WS_TABSTOP, 155, 8});
    picture painted = capture(control());
    box link = find(painted, close_to(kBlue));
    ASSERT_FALSE(link.empty());
    int left_margin = link.left;
    int right_margin = painted.width - 1 - link.right;
    // The blank margins on both sides differ by at most 3 pixels, and each is over 10 pixels, so
    // the text is centred and does not fill the control.
    EXPECT_LE(std::abs(left_margin - right_margin), 3) << left_margin << " vs " << right_margin;
    EXPECT_GT(left_margin, 10);

    // Clicks 2 pixels from either edge of the control hit blank margin and must stay silent.
    post_click(POINT{2, link.centre().y});
    post_click(POINT{painted.width - 2, link.centre().y});
    EXPECT_EQ(0u, g_notices.size()) << notices_text();
    post_click(POINT{link.left + 2, link.centre().y});
    EXPECT_EQ(1, commands_from_label()) << notices_text();
}

TEST_F(LinkLabel, NewFontMovesTheLink) {
    open({kMarkupText});
    box before = link_box();
    LOGFONTW big{};
    // A negative lfHeight asks for a character height of 18 pixels.
    big.lfHeight = -18;
    wcscpy(big.lfFaceName, L"Tahoma");
    HFONT font = CreateFontIndirectW(&big);
    // The control grows to 560 by 40 pixels, so the larger text still fits on one line.
    SetWindowPos(control(), nullptr, 0, 0, 560, 40, SWP_NOMOVE | SWP_NOZORDER);
    SendMessageW(control(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The label must report the font it was given.
    EXPECT_EQ(reinterpret_cast<LRESULT>(font), SendMessageW(control(), WM_GETFONT, 0, 0));
    box after = link_box();
    ASSERT_FALSE(after.empty());
    // A larger font widens the text before the link, so the link must start more than 20 pixels
    // further right.
    EXPECT_GT(after.left, before.left + 20);
    post_click(after.centre());
    EXPECT_EQ(1u, g_notices.size()) << notices_text();
    // The control is destroyed before the font it uses is deleted.
    remove(control());
    DeleteObject(font);
}

// ---- Looks ----

TEST_F(LinkLabel, HoverUnderlineOnlyWhileTheMouseIsOverTheLink) {
    // LL_HOVERUNDERLINE without LL_USETAGS makes the whole text the link. The test expects it not
    // to be underlined until the mouse is over it.
    open({L"Show the release notes", LL_NOTIFYPARENT | LL_HOVERUNDERLINE, SS_LEFT});
    box link = link_box();
    ASSERT_FALSE(link.empty());
    EXPECT_FALSE(underlined(capture(control()), close_to(kBlue)));

    POINT inside = link.centre();
    // SetCursorPos takes screen coordinates. Moving the real cursor makes the system send the
    // mouse messages itself.
    ClientToScreen(control(), &inside);
    SetCursorPos(inside.x, inside.y);
    bool shown = false;
    // Up to 50 checks 20 ms apart, about one second, because the hover change arrives through the
    // message loop.
    for (int i = 0; i < 50 && !shown; ++i) {
        pump(s_dialog, 20);
        shown = underlined(capture(control()), close_to(kBlue));
    }
    EXPECT_TRUE(shown) << "underlined while the mouse is over the link";

    RECT frame{};
    GetWindowRect(s_dialog, &frame);
    // The cursor goes 50 pixels above and left of the dialog's frame, outside the control. Then up
    // to 100 checks are made, about two seconds.
    SetCursorPos(frame.left - 50, frame.top - 50);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        pump(s_dialog, 20);
        gone = !underlined(capture(control()), close_to(kBlue));
    }
    EXPECT_TRUE(gone) << "plain again after the mouse left";
    // Leaving only removes the underline; the link is still drawn blue.
    EXPECT_FALSE(find(capture(control()), close_to(kBlue)).empty());
}

TEST_F(LinkLabel, UnderlinedUnlessTurnedOffOrBold) {
    struct row {
        unsigned options;
        bool underline;
    } rows[] = {{0, true}, {LL_NOUNDERLINE, false}, {LL_USETAGS | LL_BOLDTAGS, false}, {LL_USETAGS, true}};
    for (const row& r : rows) {
        // The trace prints the options, so a failure shows which row failed.
        SCOPED_TRACE(r.options);
        AULinkLabel label;
        HWND control = add_label(label, r.options | LL_NOTIFYPARENT, L"A <A>longer link text</A>");
        EXPECT_EQ(r.underline, underlined(capture(control), close_to(kBlue)));
        remove(control);
    }
}

TEST_F(LinkLabel, BoldTagsDrawTheLinkBold) {
    // Returns how many blue pixels the link has and how wide its blue box is. The label goes when
    // the lambda returns, after its control is removed.
    auto link_ink = [&](unsigned options) {
        AULinkLabel label;
        HWND control = add_label(label, options, L"Click <A>here</A> to see");
        picture painted = capture(control);
        remove(control);
        return std::make_pair(count(painted, close_to(kBlue)), find(painted, close_to(kBlue)).width());
    };
    // LL_NOUNDERLINE keeps underline pixels out of the normal count, since the bold row has no
    // underline either.
    auto normal = link_ink(LL_USETAGS | LL_NOTIFYPARENT | LL_NOUNDERLINE);
    auto bold = link_ink(LL_USETAGS | LL_NOTIFYPARENT | LL_BOLDTAGS);
    // Bold needs more than a quarter more blue pixels: if normal has 100, bold needs over 125.
    EXPECT_GT(bold.first, normal.first * 5 / 4) << "more ink";
    EXPECT_GT(bold.second, normal.second) << "wider";
}

TEST_F(LinkLabel, DisabledLinkIsGreyAndBlueAgainWhenEnabled) {
    open({L"Show the release notes", LL_NOTIFYPARENT, SS_LEFT});
    // Disabling the control must make it repaint without any blue.
    EnableWindow(control(), FALSE);
    pump(s_dialog);
    picture painted = capture(control());
    COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    EXPECT_EQ(0, count(painted, close_to(kBlue)));
    // More than ten pixels must be within 12 of COLOR_GRAYTEXT in every channel.
    EXPECT_GT(count(painted, close_to(grey, 12)), 10);
    // No pixel may have red more than 30 below the grey's red, so no black text is drawn over the
    // grey.
    EXPECT_EQ(0, count(painted, [&](COLORREF p) { return GetRValue(p) < GetRValue(grey) - 30; }))
        << "no darker ink than the grey";

    EnableWindow(control(), TRUE);
    pump(s_dialog);
    EXPECT_GT(count(capture(control()), close_to(kBlue)), 10);
}

// ---- Opening the target with the shell ----

class scratch_file {
public:
    // The file goes in the user's temp folder. If it cannot be opened for writing, it is not
    // created and the path is kept anyway. The destructor deletes it.
    scratch_file(const wchar_t* name, const char* content) {
        wchar_t folder[MAX_PATH + 1];
        // GetTempPathW returns the folder with a trailing backslash, so the name is simply
        // appended.
        GetTempPathW(MAX_PATH + 1, folder);
        m_path = std::wstring(folder) + name;
        FILE* f = _wfopen(m_path.c_str(), L"wb");
        if (f) {
            fputs(content, f);
            fclose(f);
        }
    }
    ~scratch_file() { DeleteFileW(m_path.c_str()); }
    const std::wstring& path() const { return m_path; }

private:
    std::wstring m_path;
};

TEST_F(LinkLabel, OpeningTheTargetMarksTheLinkVisited) {
    // The visited colour is written before the label is attached.
    m_visited.set_text(L"0,128,0");
    // The batch file only exits with code 0, so the shell can open it.
    scratch_file script(L"vl_link_label_target.bat", "@exit /b 0\r\n");
    // Options 0 make the whole text the link and carry no LL_NOTIFYPARENT.
    open({L"Open the notes", 0, SS_LEFT});
    ASSERT_TRUE(m_label.set_link_target(script.path()));
    box link = link_box();
    ASSERT_FALSE(link.empty());
    // Before the click, no part of the link is green.
    EXPECT_EQ(0, count(capture(control()), close_to(kGreen)));

    post_click(link.centre());
    EXPECT_TRUE(m_label.visited());
    picture painted = capture(control());
    // After opening the file, the link must use the visited colour read from the registry, and no
    // blue may remain.
    EXPECT_GT(count(painted, close_to(kGreen)), 10) << "drawn in the visited colour from the registry";
    EXPECT_EQ(0, count(painted, close_to(kBlue)));
    EXPECT_EQ(0u, g_notices.size()) << "the parent is not told: " << notices_text();
}

TEST_F(LinkLabel, FailedOpenLeavesTheLinkUnvisited) {
    open({L"Open the notes", 0, SS_LEFT});
    // set_link_target accepts the path even though no such file exists; the failure comes only
    // when the link is opened.
    ASSERT_TRUE(m_label.set_link_target(L"C:\\no such folder\\no such file.vlnothing"));
    post_click(link_box().centre());
    EXPECT_FALSE(m_label.visited());
    // A failed open leaves the link blue, and no purple appears.
    EXPECT_GT(count(capture(control()), close_to(kBlue)), 10);
    EXPECT_EQ(0, count(capture(control()), close_to(kPurple)));
}

TEST_F(LinkLabel, PlainLabelOpensItsOwnText) {
    open({L"www.tendwell.test", 0, SS_LEFT});
    // Without tags, both the target and the shown text are the control's whole text.
    EXPECT_EQ(L"www.tendwell.test", m_label.link_target());
    EXPECT_EQ(L"www.tendwell.test", m_label.label_text());
}

// ---- Tooltip ----

// The tooltip window that holds the label's tool.
HWND tooltip_of(HWND control) {
    // The search state goes through LPARAM, because the lambda captures nothing and can serve as a
    // plain callback.
    struct search {
        HWND control;
        HWND found;
    } s{control, nullptr};
    // EnumThreadWindows visits the top-level windows of this thread, which is where a tooltip
    // window lives.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<search*>(context);
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.hwnd = s->control;
            // Tool id 1 on the label's window is the tool the test looks for. TTM_GETTOOLINFOW
            // returns nonzero only if that tool exists.
            tool.uId = 1;
            if (lstrcmpiW(name, TOOLTIPS_CLASSW) == 0 &&
                SendMessageW(window, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)))
                s->found = window;
            // Returning TRUE keeps the enumeration going, so each tooltip window is checked.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

TEST_F(LinkLabel, TooltipHasOneToolOverTheLinkAndGoesWithTheControl) {
    open({L"Read <A>the notes</A> first", LL_USETAGS, SS_LEFT});
    ASSERT_TRUE(m_label.set_link_target(L"C:\\notes.html"));
    // Setting a second target must replace the tool, not add one; the count below must be 1.
    ASSERT_TRUE(m_label.set_link_target(L"C:\\other notes.html"));
    HWND tooltip = tooltip_of(control());
    ASSERT_NE(nullptr, tooltip);
    EXPECT_EQ(1, SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0));

    wchar_t text[64] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = control();
    tool.uId = 1;
    // The tool's text is copied into this 64-character buffer.
    tool.lpszText = text;
    ASSERT_TRUE(SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_STREQ(L"C:\\other notes.html", text);
    box link = link_box();
    // The tool's rectangle must cover the link's box. Its left edge over 5 pixels shows that it
    // starts at the link, not at the control's edge.
    EXPECT_LE(tool.rect.left, link.left);
    EXPECT_GE(tool.rect.right, link.right);
    EXPECT_GT(tool.rect.left, 5) << "the tool covers the link, not the text before it";

    remove(control());
    // Destroying the label's control must destroy the tooltip window as well.
    EXPECT_FALSE(IsWindow(tooltip));
}

// ---- Attaching ----

TEST_F(LinkLabel, AttachFailsWithoutTouchingTheControl) {
    HWND control = add_static(kLabelId, SS_LEFT, 7, 7, 285, 8, kMarkupText);
    HWND second = add_static(kLabelId + 1, SS_LEFT, 7, 20, 285, 8, L"second");
    // Creating a window and destroying it at once gives a handle that no longer names a window.
    HWND gone = CreateWindowExW(0, L"STATIC", L"x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    AULinkLabel label;
    label.set_options(kDialogOptions);
    EXPECT_FALSE(label.attach(nullptr));
    EXPECT_FALSE(label.attach(gone));

    // A control of another thread cannot be subclassed from here.
    HWND foreign = nullptr;
    // Manual-reset events: `made` says the other thread's window exists, and `done` tells that
    // thread to finish.
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The window is created, pumped and destroyed on its own thread, because a window must be
    // destroyed by the thread that owns it.
    std::thread owner([&] {
        foreign =
            CreateWindowExW(0, L"STATIC", kMarkupText, SS_LEFT, 0, 0, 200, 20, nullptr, nullptr, nullptr, nullptr);
        SetEvent(made);
        pump_until([&] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }, INFINITE);
        DestroyWindow(foreign);
    });
    WaitForSingleObject(made, INFINITE);
    // The style and the window procedure are read before attach, so the test can show that a
    // failed attach changed neither.
    LONG_PTR style = GetWindowLongPtrW(foreign, GWL_STYLE);
    LONG_PTR procedure = GetWindowLongPtrW(foreign, GWLP_WNDPROC);
    EXPECT_FALSE(label.attach(foreign));
    EXPECT_EQ(style, GetWindowLongPtrW(foreign, GWL_STYLE));
    EXPECT_EQ(procedure, GetWindowLongPtrW(foreign, GWLP_WNDPROC));
    wchar_t text[80] = {};
    GetWindowTextW(foreign, text, 80);
    EXPECT_STREQ(kMarkupText, text) << "the raw text stays";
    SetEvent(done);
    owner.join();
    CloseHandle(made);
    CloseHandle(done);

    // After the failures the label still takes a control, and only one.
    ASSERT_TRUE(label.attach(control));
    EXPECT_TRUE(GetWindowLongPtrW(control, GWL_STYLE) & SS_NOTIFY);
    LONG_PTR second_style = GetWindowLongPtrW(second, GWL_STYLE);
    // A label already attached must refuse a second control and leave that control's style
    // unchanged.
    EXPECT_FALSE(label.attach(second));
    EXPECT_EQ(second_style, GetWindowLongPtrW(second, GWL_STYLE));
    EXPECT_FALSE(find(capture(control), close_to(kBlue)).empty());
}

TEST_F(LinkLabel, GraphicStaticKeepsItsOwnPainting) {
    // SS_BLACKRECT makes a graphic static 40 by 20 dialog units in size, which has no text to
    // draw.
    open({L"", LL_NOTIFYPARENT, SS_BLACKRECT, 40, 20});
    picture painted = capture(control());
    COLORREF corner = painted.at(0, 0);
    // Every pixel must pass ink, so no magenta is left unpainted and nothing blue is drawn. The
    // corner colour is printed in hex if the check fails.
    EXPECT_EQ(painted.width * painted.height, count(painted, [](COLORREF p) { return ink(p); }))
        << "the black rectangle paints itself; a corner is " << std::hex << corner;
}

TEST_F(LinkLabel, DestroyedLabelLeavesAPlainStatic) {
    // Setting m_control lets control() and post_click use this control. add_static records it for
    // TearDown.
    m_control = add_static(kLabelId, SS_LEFT, 7, 7, 285, 8, L"plain");
    {
        // The label is destroyed at the end of this block while its control stays.
        AULinkLabel label;
        label.set_options(LL_NOTIFYPARENT);
        ASSERT_TRUE(label.attach(control()));
    }
    // The control still gets messages; none reaches the gone label.
    post_click(POINT{3, 3});
    picture painted = capture(control());
    // With the label gone, the control paints its text in ink and no blue.
    EXPECT_EQ(0, count(painted, close_to(kBlue)));
    EXPECT_FALSE(find(painted, ink).empty()) << "painted as a plain static";
}

// ---- A gallery of the variants, saved as a picture for the documentation ----

TEST_F(LinkLabel, GalleryOfVariants) {
    // Each variant gives the control id, options, style, text and expected link colour. The
    // disabled one expects COLOR_GRAYTEXT instead of blue.
    struct variant {
        int id;
        unsigned options;
        DWORD style;
        const wchar_t* text;
        COLORREF link;
    } variants[] = {
        {1001, 0, SS_LEFT | WS_TABSTOP, L"www.tendwell.test", kBlue},
        {1002, kDialogOptions, SS_LEFT | WS_TABSTOP, kMarkupText, kBlue},
        {1003, LL_USETAGS | LL_BOLDTAGS | LL_NOTIFYPARENT, SS_LEFT | WS_TABSTOP,
         L"Click <A>here</A> to see what information specifically are collected.", kBlue},
        {1004, kDialogOptions, SS_LEFT | WS_TABSTOP | WS_DISABLED,
         L"<A>Update now</A> here or using the main menu command manually to review or show them.",
         GetSysColor(COLOR_GRAYTEXT)},
        {1005, LL_NOTIFYPARENT | LL_NOTOOLTIP, SS_CENTER | WS_TABSTOP, L"Click here to show hidden updates.", kBlue},
    };
    // Items step down by 14 dialog units from y 7. After five items y is 77, and the dialog is
    // made 81 units tall.
    std::vector<dialog_item> items;
    short y = 7;
    for (const variant& v : variants) {
        items.push_back({static_cast<WORD>(v.id), kStaticAtom, v.style, 7, y, 285, 8, v.text});
        y += 14;
    }
    // A second dialog at screen position 700,500 holds the whole gallery.
    HWND gallery = create_dialog(L"Link label variants", 300, static_cast<short>(y + 4), items, 700, 500);
    // unique_ptr keeps each label at a fixed address while the vector grows.
    std::vector<std::unique_ptr<AULinkLabel>> labels;
    for (const variant& v : variants) {
        labels.push_back(std::make_unique<AULinkLabel>());
        labels.back()->set_options(v.options);
        ASSERT_TRUE(labels.back()->attach(GetDlgItem(gallery, v.id)));
    }
    // 100 ms of pumping lets each control finish painting after attach.
    pump(gallery, 100);

    for (const variant& v : variants) {
        SCOPED_TRACE(v.id);
        HWND control = GetDlgItem(gallery, v.id);
        picture painted = capture(control);
        // Dark pixels are those whose three channels add up to under 600. This takes in black,
        // blue and grey text alike.
        box text = find(painted, [](COLORREF p) { return GetRValue(p) + GetGValue(p) + GetBValue(p) < 600; });
        ASSERT_FALSE(text.empty());
        // The text must end before the last column, so it is not cut off at the right edge.
        EXPECT_LT(text.right, painted.width - 1) << "the text fits the control";
        // The tolerance is 12, tighter than the default, so the exact link colour must appear.
        EXPECT_FALSE(find(painted, close_to(v.link, 12)).empty()) << "the link is drawn";
    }

    // What the screen shows of the dialog's client area (without a window manager
    // nobody draws the frame).
    RedrawWindow(gallery, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // 200 ms of pumping lets the forced repaint reach the screen before the capture.
    pump(gallery, 200);
    RECT client{};
    GetClientRect(gallery, &client);
    POINT origin{0, 0};
    // The client area's top-left corner is turned into screen coordinates, so the saved area
    // covers the client area only.
    ClientToScreen(gallery, &origin);
    RECT area{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    // The capture is saved under the file name link_label_dialog.bmp.
    EXPECT_TRUE(save_screen_bmp(kept_picture_path(L"link_label_dialog.bmp"), area, 32));
    // Only the gallery dialog is destroyed here; the suite's dialog stays for the other tests.
    DestroyWindow(gallery);
}

}  // namespace

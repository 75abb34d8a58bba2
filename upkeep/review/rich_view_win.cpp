/*
 * A RichEdit control used as a read-only viewer. conversion_inputs reads the parent's font, the
 * control's DC colours, the screen's pixels per inch and the system colours. SetHtml or
 * SetPlainText then converts through m_converter, and show_rtf streams the RTF in and marks the
 * links it records. The same link list serves later clicks: on_link finds a clicked link in it and
 * tests it again before opening it. m_theme is opened on attach, on creation and on theme changes,
 * and closed on destroy. on_nc_paint uses it to draw the border.
 */
#include "rich_view_win.h"

#include <vssym32.h>

#include <mutex>

#include "frame/api/shared_win.h"
#include "frame/console.h"
#include "frame/handles_win.h"
#include "frame/utf16_win.h"
#include "link_policy.h"

namespace {

// CP_UTF8 in the high word, together with SF_USECODEPAGE, makes the control read the streamed RTF
// as UTF-8.
constexpr WPARAM kStreamUtf8Rtf = (CP_UTF8 << 16) | SF_USECODEPAGE | SF_RTF;
// WM_NCPAINT's region handle that stands for the whole window.
const HRGN kWholeWindowRegion = reinterpret_cast<HRGN>(1);

struct stream_source {
    const std::string* text;
    size_t position;
};

// Each call copies up to `wanted` bytes from `position` onward. A call that gives 0 bytes ends the
// stream. For example, 10000 bytes asked for 4096 at a time arrive as 4096, 4096, 1808, then 0.
DWORD CALLBACK give_rtf(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
    auto* source = reinterpret_cast<stream_source*>(cookie);
    size_t left = source->text->size() - source->position;
    size_t n = left < static_cast<size_t>(wanted) ? left : static_cast<size_t>(wanted);
    std::memcpy(buffer, source->text->data() + source->position, n);
    source->position += n;
    *given = static_cast<LONG>(n);
    return 0;
}

RgbColour colour_of(int system_index) { return RgbColour::from_colorref(GetSysColor(system_index)); }

// Has the non-client area drawn again (the border follows the focus).
void redraw_frame(HWND control) {
    SetWindowPos(control, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace

// call_once makes the test happen a single time, even if several threads ask at once; later calls
// return the cached answer.
bool visual_styles_available() {
    static std::once_flag decided;
    static bool available = false;
    // Loaded only to see that it can be, and released again at once.
    std::call_once(decided, [] { available = static_cast<bool>(module_t(LoadLibraryW(L"uxtheme.dll"))); });
    return available;
}

bool AURichView::Attach(HWND control) {
    if (!attach(control)) return false;
    initialise();
    return true;
}

void AURichView::initialise() {
    HWND control = window();
    // With automatic horizontal scrolling turned off, and a target device of 0 on the next line,
    // the control wraps lines at the window's width. The event mask requests EN_LINK, EN_SELCHANGE
    // and EN_MSGFILTER, which come back through reflected_notify.
    SetWindowLongPtrW(control, GWL_STYLE,
                      GetWindowLongPtrW(control, GWL_STYLE) & ~static_cast<LONG_PTR>(ES_AUTOHSCROLL));
    SendMessageW(control, EM_SETTARGETDEVICE, 0, 0);
    SendMessageW(control, EM_SETEVENTMASK, 0, ENM_LINK | ENM_SELCHANGE | ENM_KEYEVENTS);
    open_theme();
}

void AURichView::open_theme() {
    // The old handle is closed first. When visual styles are unavailable, m_theme stays empty and
    // on_nc_paint leaves the border to the control.
    m_theme.reset();
    if (visual_styles_available()) m_theme.reset(OpenThemeData(window(), L"EDIT"));
}

void AURichView::conversion_inputs(Html2RtfFont& font, RgbColour& text, RgbColour& background,
                                   Html2RtfDisplay& display) {
    HWND control = window();
    HFONT parent_font = reinterpret_cast<HFONT>(SendMessageW(GetParent(control), WM_GETFONT, 0, 0));
    // When the parent reports no font, the stock variable-width font is used instead.
    if (!parent_font) parent_font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    LOGFONTW logical{};
    GetObjectW(parent_font, sizeof logical, &logical);
    font.face = wide_to_utf8(logical.lfFaceName);
    font.height = logical.lfHeight;
    window_dc dc(control);
    text = RgbColour::from_colorref(GetTextColor(dc.get()));
    background = RgbColour::from_colorref(GetBkColor(dc.get()));
    display.pixels_per_inch = GetDeviceCaps(dc.get(), LOGPIXELSX);
    display.colours = {colour_of(COLOR_WINDOW), colour_of(COLOR_WINDOWTEXT), colour_of(COLOR_BTNFACE),
                       colour_of(COLOR_BTNTEXT)};
}

bool AURichView::SetHtml(const std::string& html) {
    uCallStackTracker marker("Html2Rtf");
    Html2RtfFont font;
    RgbColour text, background;
    Html2RtfDisplay display;
    conversion_inputs(font, text, background, display);
    std::optional<std::string> rtf = m_converter.Convert(html, font, text, background, display);
    // On refusal nothing is streamed, so the previous content stays.
    if (!rtf) return false;
    show_rtf(*rtf, background);
    return true;
}

void AURichView::SetPlainText(const std::string& text) {
    Html2RtfFont font;
    RgbColour text_colour, background;
    Html2RtfDisplay display;
    conversion_inputs(font, text_colour, background, display);
    show_rtf(m_converter.ConvertPlainText(text, font, text_colour, background), background);
}

void AURichView::show_rtf(const std::string& rtf, RgbColour background) {
    HWND control = window();
    SendMessageW(control, EM_SETBKGNDCOLOR, 0, background.to_colorref());
    stream_source source{&rtf, 0};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, &give_rtf};
    SendMessageW(control, EM_STREAMIN, kStreamUtf8Rtf, reinterpret_cast<LPARAM>(&stream));
    // Each link's start and end are character positions in the control's text, as recorded during
    // conversion. Selecting that range and setting CFE_LINK on it makes the control send EN_LINK
    // for it.
    for (const Html2RtfLink& link : m_converter.Links()) {
        if (!may_open(link)) {
            // Left as plain text: not underlined, not clickable.
            report_refused(link);
            continue;
        }
        CHARRANGE range{static_cast<LONG>(link.start), static_cast<LONG>(link.end)};
        SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        format.dwMask = CFM_LINK | CFM_UNDERLINE | CFM_STYLE | CFM_UNDERLINETYPE;
        format.dwEffects = CFE_LINK | CFE_UNDERLINE;
        format.bUnderlineType = CFU_UNDERLINE;
        format.sStyle = 0;
        SendMessageW(control, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    }
    // Collapses the selection to the start, so no marked link stays selected and the view opens at
    // the top.
    CHARRANGE start{0, 0};
    SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
}

// ---- messages ----

LRESULT AURichView::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: {
        // The control's own creation runs first; initialise then sets up the new control.
        LRESULT result = call_previous(message, wparam, lparam);
        initialise();
        return result;
    }
    case WM_DESTROY: m_theme.reset(); return call_previous(message, wparam, lparam);
    case WM_THEMECHANGED: open_theme(); return call_previous(message, wparam, lparam);
    // Returns 0 when the themed border was drawn; otherwise the control paints its own frame.
    case WM_NCPAINT: return on_nc_paint(reinterpret_cast<HRGN>(wparam)) ? 0 : call_previous(message, wparam, lparam);
    // Asking only for arrow keys leaves Tab, Enter and Escape to the dialog.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS: {
        LRESULT result = call_previous(message, wparam, lparam);
        on_set_focus();
        return result;
    }
    // Redraws the frame so the border drops its focused look.
    case WM_KILLFOCUS: redraw_frame(window()); return call_previous(message, wparam, lparam);
    case reflected_notify: return on_reflected_notify(reinterpret_cast<NMHDR*>(lparam));
    default: return call_previous(message, wparam, lparam);
    }
}

bool AURichView::on_nc_paint(HRGN update) {
    return visual_styles_available() && m_theme && (GetWindowLongPtrW(window(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) &&
           paint_themed_border(update);
}

void AURichView::on_set_focus() {
    HWND control = window();
    CHARRANGE range;
    SendMessageW(control, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    // An empty selection is hidden on focus, so no caret shows; a real selection stays visible.
    if (range.cpMin == range.cpMax) SendMessageW(control, EM_HIDESELECTION, TRUE, 0);
    redraw_frame(control);
}

LRESULT AURichView::on_reflected_notify(NMHDR* header) {
    switch (header->code) {
    case EN_SELCHANGE: on_selection_change(reinterpret_cast<SELCHANGE*>(header)->chrg); return 0;
    case EN_MSGFILTER: return on_message_filter(*reinterpret_cast<MSGFILTER*>(header));
    case EN_LINK: return on_link(*reinterpret_cast<ENLINK*>(header));
    default: return 0;
    }
}

void AURichView::on_selection_change(const CHARRANGE& range) {
    // The caret stays invisible; a selection made with the mouse shows.
    SendMessageW(window(), EM_HIDESELECTION, range.cpMin == range.cpMax, 0);
}

LRESULT AURichView::on_message_filter(const MSGFILTER& filter) {
    // Every message other than a key press, such as key releases and WM_CHAR, is swallowed by
    // answering nonzero.
    if (filter.msg != WM_KEYDOWN) return 1;  // swallowed
    // The keyboard only scrolls; Tab is left to the control (the dialog moves the
    // focus on it, as the view asks only for arrow keys). Every other key is swallowed.
    int scroll;
    switch (filter.wParam) {
    case VK_TAB: return 0;
    case VK_UP: scroll = SB_LINEUP; break;
    case VK_DOWN: scroll = SB_LINEDOWN; break;
    case VK_PRIOR: scroll = SB_PAGEUP; break;
    case VK_NEXT: scroll = SB_PAGEDOWN; break;
    case VK_HOME: scroll = SB_TOP; break;
    case VK_END: scroll = SB_BOTTOM; break;
    default: return 1;
    }
    SendMessageW(window(), EM_SCROLL, static_cast<WPARAM>(scroll), 0);
    return 1;
}

LRESULT AURichView::on_link(const ENLINK& link) {
    // Only a left-button press acts; other mouse messages return 0, so the control handles them as
    // usual.
    if (link.msg != WM_LBUTTONDOWN) return 0;
    // Refused links are never marked; the test here also holds for text that the
    // control itself took for a link.
    const Html2RtfLink* record = m_converter.LinkStartingAt(static_cast<size_t>(link.chrg.cpMin));
    // The record is looked up by the clicked range's start. Text that the control detected as a
    // link by itself has no record starting there, so it opens nothing. The press is answered 1
    // whether or not anything opened.
    if (record && may_open(*record))
        uShellExecute(window(), nullptr, record->url.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
    return 1;
}

bool AURichView::may_open(const Html2RtfLink& link) { return is_openable_link(link.url, mailto_links::allowed); }

void AURichView::report_refused(const Html2RtfLink& link) {
    // Once per link for the view's life, however often its notes are shown again.
    if (m_reported_links.insert(link.url).second) console::print(refused_notes_link_line(link.url));
}

// Returns false only when no window DC is available; the caller then leaves painting to the
// control.
bool AURichView::paint_themed_border(HRGN update) {
    HWND control = window();
    region_t region;
    {
        // Released before the control's own painting below takes a device context.
        whole_window_dc dc(control);
        if (!dc) return false;
        int border_x = GetSystemMetrics(SM_CXBORDER), border_y = GetSystemMetrics(SM_CYBORDER);
        const int state = GetFocus() == control ? ETS_FOCUSED : ETS_NORMAL;
        int sizing = 0;
        if (SUCCEEDED(GetThemeInt(m_theme.get(), EP_EDITBORDER_NOSCROLL, state, TMT_SIZINGBORDERWIDTH, &sizing)))
            border_x = border_y = sizing;

        RECT outer;
        GetWindowRect(control, &outer);
        RECT inner = outer;
        InflateRect(&inner, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
        region.reset(CreateRectRgnIndirect(&inner));
        // Region handle 1 means the whole window. Any other region is intersected with the inner
        // rectangle, both in screen coordinates, as WM_NCPAINT gives them.
        if (update != kWholeWindowRegion) CombineRgn(region.get(), region.get(), update, RGN_AND);

        // inner must be moved before outer, while outer.left and outer.top are still in screen
        // coordinates. For example, outer (100,200)-(300,400) with 2-pixel edges gives inner
        // (102,202)-(298,398). That becomes (2,2)-(198,198), and outer becomes (0,0)-(200,200).
        OffsetRect(&inner, -outer.left, -outer.top);
        OffsetRect(&outer, -outer.left, -outer.top);
        ExcludeClipRect(dc.get(), inner.left, inner.top, inner.right, inner.bottom);
        DrawThemeBackground(m_theme.get(), dc.get(), EP_EDITBORDER_NOSCROLL, state, &outer, nullptr);
        // For example, a themed border of 1 pixel against 2-pixel edges leaves a 1-pixel gap. That
        // gap is filled with the class brush, or with the window colour when the class has none.
        if (border_x < GetSystemMetrics(SM_CXEDGE) && border_y < GetSystemMetrics(SM_CYEDGE)) {
            // The ring between the themed border and the client area (the inner
            // rectangle is still excluded from drawing).
            RECT ring = outer;
            InflateRect(&ring, -border_x, -border_y);
            HBRUSH background = reinterpret_cast<HBRUSH>(GetClassLongPtrW(control, GCLP_HBRBACKGROUND));
            if (!background) background = GetSysColorBrush(COLOR_WINDOW);
            FillRect(dc.get(), &ring, background);
        }
    }
    // The scroll bar and the rest of the non-client area, in the region inside the border.
    call_previous(WM_NCPAINT, reinterpret_cast<WPARAM>(region.get()), 0);
    return true;
}

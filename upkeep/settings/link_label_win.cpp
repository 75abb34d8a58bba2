#include "link_label_win.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cstdlib>
#include <new>

// The module this code is linked into (the plug-in), for the tooltip's tool.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

constexpr UINT_PTR kToolId = 1;
constexpr std::wstring_view kOpenTag = L"<A>";
constexpr std::wstring_view kCloseTag = L"</A>";
// The tool description the tooltip is given: 48 bytes in the shipped 32-bit build.
static_assert(sizeof(void*) != 4 || sizeof(TTTOOLINFOW) == 48, "tool description size");
constexpr wchar_t kColourKey[] = L"Software\\Microsoft\\Internet Explorer\\Settings";
// A colour value of the registry is read into this many characters, terminator included.
constexpr size_t kColourValueChars = 12;
// The class name is read this far: enough to tell "static" from longer names.
constexpr int kClassNameChars = 8;
// ShellExecuteW answers a value above this when it opened the target.
constexpr INT_PTR kShellExecuteErrorLimit = 32;

bool tag_at(std::wstring_view text, size_t position, std::wstring_view tag) {
    if (text.size() - position < tag.size()) return false;
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.data() + position, static_cast<int>(tag.size()),
                          tag.data(), static_cast<int>(tag.size())) == CSTR_EQUAL;
}

// One colour value of the registry; -1 unless it is a terminated string that fits
// kColourValueChars and parses as a colour.
long read_colour_value(HKEY key, const wchar_t* name) {
    wchar_t buffer[kColourValueChars] = {};
    DWORD type = 0;
    DWORD size = sizeof buffer;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) return -1;
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size % 2 != 0) return -1;
    size_t chars = size / 2;
    if (chars != 0 && buffer[chars - 1] != L'\0') return -1;
    return parse_link_colour(std::wstring_view(buffer, chars ? chars - 1 : 0));
}

// WM_SETFONT with no font means the system font.
HFONT font_or_system(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

int text_length(std::wstring_view text) { return static_cast<int>(text.size()); }

POINT point_of(LPARAM lparam) { return POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}; }

UINT static_alignment(HWND window) {
    LONG_PTR type = GetWindowLongPtrW(window, GWL_STYLE) & SS_TYPEMASK;
    if (type == SS_CENTER) return DT_CENTER;
    if (type == SS_RIGHT) return DT_RIGHT;
    return DT_LEFT;
}

}  // namespace

link_markup split_link_markup(std::wstring_view text) {
    link_markup parts;
    size_t link_start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'<') continue;
        if (!parts.has_link) {
            if (tag_at(text, i, kOpenTag)) {
                parts.prefix = text.substr(0, i);
                parts.has_link = true;
                link_start = i + kOpenTag.size();
                parts.link = text.substr(link_start);  // until a closing tag is found
                i = link_start - 1;
            }
        } else if (tag_at(text, i, kCloseTag)) {
            parts.link = text.substr(link_start, i - link_start);
            parts.suffix = text.substr(i + kCloseTag.size());
            break;
        }
    }
    // Without an opening tag the whole text is shown as normal text.
    if (!parts.has_link) parts.prefix = text;
    return parts;
}

long parse_link_colour(std::wstring_view text) {
    std::wstring buffer(text);  // split in place: each comma becomes a terminator
    wchar_t* field = buffer.data();
    long values[3] = {};
    for (int i = 0; i < 2; ++i) {
        wchar_t* p = field;
        while (*p != L'\0' && *p != L',') p = CharNextW(p);
        if (*p != L',') return -1;
        *p = L'\0';
        values[i] = _wtoi(field);
        if (values[i] == -1) return -1;
        field = p + 1;
    }
    if (*field == L'\0') return -1;
    values[2] = _wtoi(field);
    return (values[0] & 0xFF) | ((values[1] & 0xFF) << 8) | ((values[2] & 0xFF) << 16);
}

AULinkLabel::~AULinkLabel() {
    // The control may outlive the label: its tooltip goes and it gets its own
    // procedure back before the members go.
    m_tooltip.reset();
    detach();
}

bool AULinkLabel::attach(HWND control) {
    // One control per label (binding again would leave the first control a plain
    // static without telling anyone); a window can only be subclassed from its own
    // thread.
    if (window() || !IsWindow(control) || GetWindowThreadProcessId(control, nullptr) != GetCurrentThreadId())
        return false;
    if (!window_subclass::attach(control)) return false;
    run_attach_steps();
    return true;
}

bool AULinkLabel::set_label_text(std::wstring_view text) {
    try {
        std::wstring copy(text);
        m_label.swap(copy);
    } catch (const std::bad_alloc&) {
        return false;
    }
    recompute_link_rect();
    if (window()) {
        SetWindowTextW(window(), m_label.c_str());
        // The static draws its new text at once in its own way; draw it as a link.
        InvalidateRect(window(), nullptr, TRUE);
    }
    return true;
}

bool AULinkLabel::set_link_target(std::wstring_view target) {
    try {
        std::wstring copy(target);
        m_target.swap(copy);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (m_label.empty()) recompute_link_rect();
    if (m_tooltip) {
        SendMessageW(m_tooltip.get(), TTM_ACTIVATE, TRUE, 0);
        add_tool();
    }
    return true;
}

void AULinkLabel::run_attach_steps() {
    HWND control = window();
    wchar_t class_name[kClassNameChars] = {};
    GetClassNameW(control, class_name, kClassNameChars);
    if (lstrcmpiW(class_name, L"static") == 0) {
        // Without SS_NOTIFY a static lets every mouse message through to its parent.
        LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
        if (!(style & SS_NOTIFY)) SetWindowLongPtrW(control, GWL_STYLE, style | SS_NOTIFY);
        // Icons, frames, bitmaps and owner-drawn statics keep their own painting.
        LONG_PTR type = style & SS_TYPEMASK;
        if ((type >= SS_ICON && type <= SS_WHITEFRAME) || (type >= SS_OWNERDRAW && type <= SS_ENHMETAFILE))
            m_state &= ~state_paint_as_link;
    }

    m_hand = LoadCursorW(nullptr, IDC_HAND);

    if (painting_as_link()) {
        m_normal_font = reinterpret_cast<HFONT>(SendMessageW(GetParent(control), WM_GETFONT, 0, 0));
        if (!m_normal_font) m_normal_font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
        if (!m_link_font) create_link_font();
    }

    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    m_tooltip.reset(CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, control, nullptr, reinterpret_cast<HINSTANCE>(&__ImageBase),
                                    nullptr));

    if (m_label.empty()) {
        int length = GetWindowTextLengthW(control);
        if (length > 0) {
            std::wstring text(static_cast<size_t>(length) + 1, L'\0');
            text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), length + 1)));
            set_label_text(text);
        }
    }

    recompute_link_rect();

    if (!m_target.empty() || (m_options & LL_NOTIFYPARENT)) {
        if (m_tooltip) {
            SendMessageW(m_tooltip.get(), TTM_ACTIVATE, TRUE, 0);
            add_tool();
        }
    } else if (!m_label.empty()) {
        // The text shown is also what activation opens.
        set_link_target(m_label);
    }

    if (painting_as_link()) read_registry_colours();
}

void AULinkLabel::create_link_font() {
    LOGFONTW font{};
    if (GetObjectW(m_normal_font, sizeof font, &font) == 0) return;
    if ((m_options & LL_USETAGS) && (m_options & LL_BOLDTAGS))
        font.lfWeight = FW_BOLD;
    else if (!(m_options & LL_NOUNDERLINE))
        font.lfUnderline = TRUE;
    m_link_font.reset(CreateFontIndirectW(&font));
}

void AULinkLabel::read_registry_colours() {
    // Read access is all it needs; a key the user may not write stays readable.
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kColourKey, 0, KEY_READ, &raw) != ERROR_SUCCESS) return;
    registry_key_t key(raw);
    long colour = read_colour_value(key.get(), L"Anchor Color");
    if (colour != -1) m_link_colour = static_cast<COLORREF>(colour);
    colour = read_colour_value(key.get(), L"Anchor Color Visited");
    if (colour != -1) m_visited_colour = static_cast<COLORREF>(colour);
}

void AULinkLabel::add_tool() {
    // One tool: a new target replaces the one added before.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window();
    tool.uId = kToolId;
    SendMessageW(m_tooltip.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    tool.rect = m_link_rect;
    tool.hinst = reinterpret_cast<HINSTANCE>(&__ImageBase);
    tool.lpszText = m_target.empty() ? nullptr : m_target.data();
    SendMessageW(m_tooltip.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void AULinkLabel::recompute_link_rect() {
    HWND control = window();
    if (!control || !IsWindow(control) || shown_text().empty()) return;
    RECT client{};
    GetClientRect(control, &client);
    RECT link = client;
    if (painting_as_link()) {
        window_dc dc(control);
        HFONT link_font = m_link_font ? m_link_font.get() : font_or_system(m_normal_font);
        const std::wstring& text = shown_text();
        if (m_options & LL_USETAGS) {
            link_markup parts = split_link_markup(text);
            if (!parts.has_link) {
                link = RECT{};  // nothing to click
            } else {
                if (!parts.prefix.empty()) {
                    gdi_selection font(dc.get(), font_or_system(m_normal_font));
                    RECT prefix = client;
                    DrawTextW(dc.get(), parts.prefix.data(), text_length(parts.prefix), &prefix,
                              DT_CALCRECT | DT_WORDBREAK);
                    link.left = prefix.right;
                }
                gdi_selection font(dc.get(), link_font);
                DrawTextW(dc.get(), parts.link.data(), text_length(parts.link), &link, DT_CALCRECT | DT_WORDBREAK);
            }
        } else {
            UINT alignment = static_alignment(control);
            gdi_selection font(dc.get(), link_font);
            DrawTextW(dc.get(), text.data(), text_length(text), &link, DT_CALCRECT | DT_WORDBREAK | alignment);
            int free_width = client.right - link.right;
            if (alignment == DT_CENTER) OffsetRect(&link, free_width / 2, 0);
            if (alignment == DT_RIGHT) OffsetRect(&link, free_width, 0);
        }
    }
    m_link_rect = link;
    if (m_tooltip) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = control;
        tool.uId = kToolId;
        tool.rect = m_link_rect;
        SendMessageW(m_tooltip.get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

bool AULinkLabel::link_is_live() const { return !m_target.empty() || (m_options & LL_NOTIFYPARENT); }

bool AULinkLabel::can_activate() const { return link_is_live() && !IsRectEmpty(&m_link_rect); }

void AULinkLabel::repaint_now(const RECT* area) {
    InvalidateRect(window(), area, TRUE);
    UpdateWindow(window());
}

void AULinkLabel::set_hovering(bool hovering) {
    if (hovering)
        m_state |= state_hovering;
    else
        m_state &= ~state_hovering;
    repaint_now(&m_link_rect);
}

void AULinkLabel::activate() {
    if (!can_activate()) return;
    if (m_options & LL_NOTIFYPARENT) {
        // The parent may destroy this label while it handles the notification: nothing
        // of the label is touched after it.
        HWND control = window();
        HWND parent = GetParent(control);
        int id = GetDlgCtrlID(control);
        if (m_options & LL_NOTIFYCLICK) {
            NMHDR header{control, static_cast<UINT_PTR>(id), static_cast<UINT>(NM_CLICK)};
            SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
        } else {
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(control));
        }
        return;
    }
    auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", m_target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > kShellExecuteErrorLimit) {
        m_state |= state_visited;
        repaint_now(nullptr);
    }
}

void AULinkLabel::paint(HDC dc) {
    HWND control = window();
    RECT client{};
    GetClientRect(control, &client);
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(control), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    if (brush) FillRect(dc, &client, brush);

    // Everything set on the device context from here on is undone when paint returns;
    // the colour and the font the parent chose above stay the "normal" ones.
    background_mode_selection transparent(dc, TRANSPARENT);
    COLORREF link_colour = !IsWindowEnabled(control) ? GetSysColor(COLOR_GRAYTEXT)
                           : visited()               ? m_visited_colour
                                                     : m_link_colour;
    HFONT normal_font = font_or_system(m_normal_font);
    bool plain = ((m_options & LL_HOVERUNDERLINE) && !(m_state & state_hovering)) || !m_link_font;
    HFONT link_font = plain ? normal_font : m_link_font.get();
    gdi_selection normal(dc, normal_font);

    if (m_options & LL_USETAGS) {
        paint_tagged(dc, client, link_colour, link_font);
        draw_focus_rect(dc);
    } else {
        const std::wstring& text = shown_text();
        text_colour_selection colour(dc, link_colour);
        gdi_selection link(dc, link_font);
        RECT area = m_link_rect;
        DrawTextW(dc, text.data(), text_length(text), &area, DT_WORDBREAK | static_alignment(control));
        draw_focus_rect(dc);
    }
}

// Prefix in the normal font and colour, the link in its own, the suffix after the
// link's right edge in the normal ones again.
void AULinkLabel::paint_tagged(HDC dc, const RECT& client, COLORREF link_colour, HFONT link_font) {
    link_markup parts = split_link_markup(shown_text());
    RECT area = client;
    DrawTextW(dc, parts.prefix.data(), text_length(parts.prefix), &area, DT_WORDBREAK);
    if (!parts.has_link) return;
    {
        text_colour_selection colour(dc, link_colour);
        gdi_selection link(dc, link_font);
        area = m_link_rect;
        DrawTextW(dc, parts.link.data(), text_length(parts.link), &area, DT_WORDBREAK);
    }
    area = RECT{m_link_rect.right, m_link_rect.top, client.right, client.bottom};
    DrawTextW(dc, parts.suffix.data(), text_length(parts.suffix), &area, DT_WORDBREAK);
}

void AULinkLabel::draw_focus_rect(HDC dc) const {
    if (GetFocus() == window()) DrawFocusRect(dc, &m_link_rect);
}

// ---- messages ----

LRESULT AULinkLabel::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) relay_to_tooltip(message, wparam, lparam);

    switch (message) {
    case WM_CREATE: run_attach_steps(); return 0;
    case WM_DESTROY: m_tooltip.reset(); return call_previous(message, wparam, lparam);

    case WM_MOUSEMOVE: on_mouse_move(point_of(lparam)); return call_previous(message, wparam, lparam);
    case WM_MOUSELEAVE: on_mouse_leave(); return 0;
    case WM_SETCURSOR: return on_set_cursor() ? TRUE : call_previous(message, wparam, lparam);

    // The static's own click notifications (STN_CLICKED, STN_DBLCLK) would reach the
    // parent as WM_COMMAND with the control's identifier, like an activation, so no
    // left-button message goes on to it.
    case WM_LBUTTONDOWN: on_left_button_down(point_of(lparam)); return 0;
    case WM_LBUTTONDBLCLK: return 0;
    case WM_LBUTTONUP: on_left_button_up(point_of(lparam)); return 0;

    case WM_CHAR: on_key_char(wparam); return 0;
    case WM_GETDLGCODE: return on_get_dlg_code(reinterpret_cast<const MSG*>(lparam));
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (!painting_as_link()) return call_previous(message, wparam, lparam);
        InvalidateRect(window(), nullptr, TRUE);  // the focus rectangle comes or goes
        return 0;

    case WM_PAINT:
    case WM_PRINTCLIENT:
        if (!painting_as_link()) return call_previous(message, wparam, lparam);
        on_paint(reinterpret_cast<HDC>(wparam));
        return 0;
    case WM_ERASEBKGND: return TRUE;  // painting fills the background itself
    case WM_ENABLE: repaint_now(nullptr); return 0;
    case WM_SIZE: on_size(); return 0;
    case WM_SETFONT: on_set_font(reinterpret_cast<HFONT>(wparam), LOWORD(lparam) != 0); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(m_normal_font);
    case WM_UPDATEUISTATE: return 0;
    default: return call_previous(message, wparam, lparam);
    }
}

void AULinkLabel::relay_to_tooltip(UINT message, WPARAM wparam, LPARAM lparam) {
    if (!m_tooltip || (m_options & LL_NOTOOLTIP)) return;
    MSG relayed{window(), message, wparam, lparam, static_cast<DWORD>(GetMessageTime()), {}};
    DWORD position = GetMessagePos();
    relayed.pt = POINT{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    SendMessageW(m_tooltip.get(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

void AULinkLabel::on_mouse_move(POINT point) {
    bool hover_option = (m_options & LL_HOVERUNDERLINE) != 0;
    bool hovering = (m_state & state_hovering) != 0;
    if (link_is_live() && point_in_link(point)) {
        SetCursor(m_hand);
        if (hover_option && !hovering) {
            set_hovering(true);
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window(), 0};
            TrackMouseEvent(&track);
        }
    } else if (hover_option && hovering) {
        set_hovering(false);
    }
}

void AULinkLabel::on_mouse_leave() {
    if ((m_options & LL_HOVERUNDERLINE) && (m_state & state_hovering)) set_hovering(false);
}

bool AULinkLabel::on_set_cursor() {
    if (!link_is_live()) return false;
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(window(), &point);
    if (!point_in_link(point)) return false;
    SetCursor(m_hand);
    return true;
}

void AULinkLabel::on_left_button_down(POINT point) {
    if (!point_in_link(point)) return;
    SetFocus(window());
    SetCapture(window());
}

void AULinkLabel::on_left_button_up(POINT point) {
    if (GetCapture() != window()) return;
    ReleaseCapture();
    if (point_in_link(point)) activate();
}

void AULinkLabel::on_key_char(WPARAM character) {
    // Enter arrives as a carriage return.
    if (character == L'\r' || character == L' ') activate();
}

LRESULT AULinkLabel::on_get_dlg_code(const MSG* key) const {
    // Enter must reach the label as a character, not press the dialog's default button.
    LRESULT code = DLGC_WANTCHARS;
    if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN && can_activate()) code |= DLGC_WANTMESSAGE;
    return code;
}

void AULinkLabel::on_paint(HDC given) {
    if (given) {
        paint(given);
        return;
    }
    paint_dc dc(window());
    paint(dc.get());
}

void AULinkLabel::on_size() {
    recompute_link_rect();
    InvalidateRect(window(), nullptr, TRUE);
}

void AULinkLabel::on_set_font(HFONT font, bool redraw) {
    m_normal_font = font;
    // The text around the link changes width, so the link moves.
    recompute_link_rect();
    if (redraw) repaint_now(nullptr);
}

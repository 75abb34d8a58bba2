#include "note_balloon_win.h"

#include <commctrl.h>

#include "balloon_tracker_win.h"
#include "frame/component_win.h"
#include "frame/utf16_win.h"

namespace {
constexpr wchar_t kTitle[] = L"Note";
// A tooltip breaks lines at "\n" only once it has a maximum width; this one is wide
// enough for the longest line of the warning.
constexpr LPARAM kMaxTipWidth = 480;
}  // namespace

AUNoteBalloon::~AUNoteBalloon() {
    Hide();
    // Unbound before m_balloon destroys the tooltip, so its last messages do not reach
    // this object while it goes.
    detach();
}

TOOLINFOW AUNoteBalloon::tool() const {
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_CENTERTIP | TTF_TRACK | TTF_ABSOLUTE;
    info.hwnd = m_owner;
    info.uId = reinterpret_cast<UINT_PTR>(m_owner);
    info.lpszText = const_cast<wchar_t*>(m_text.c_str());
    return info;
}

bool AUNoteBalloon::create(HWND owner) {
    m_balloon.reset(CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_BALLOON, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                    component::module_handle(), nullptr));
    if (!m_balloon) return false;
    HWND balloon = m_balloon.get();
    SetWindowPos(balloon, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_owner = owner;
    m_text.clear();
    TOOLINFOW info = tool();
    SendMessageW(balloon, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageW(balloon, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    attach(balloon);
    return true;
}

void AUNoteBalloon::Show(HWND owner, POINT point, const std::string& text) {
    Hide();
    if (!m_balloon && !create(owner)) return;
    HWND balloon = m_balloon.get();
    m_text = utf8_to_wide(text);
    TOOLINFOW info = tool();
    SendMessageW(balloon, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageW(balloon, TTM_SETTITLEW, TTI_WARNING, reinterpret_cast<LPARAM>(kTitle));
    AUBalloonTracker::Register(balloon, m_owner, point);
    ClientToScreen(m_owner, &point);
    SendMessageW(balloon, TTM_TRACKPOSITION, 0, MAKELPARAM(point.x, point.y));
    SendMessageW(balloon, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
    m_shown = true;
}

void AUNoteBalloon::Hide() {
    if (!m_shown) return;
    HWND balloon = m_balloon.get();
    AUBalloonTracker::Unregister(balloon);
    TOOLINFOW info = tool();
    SendMessageW(balloon, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
    m_shown = false;
}

LRESULT AUNoteBalloon::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SETFOCUS:
        // A click on the balloon: it closes, and the focus goes back where it was.
        Hide();
        SetFocus(reinterpret_cast<HWND>(wparam));
        return 0;
    case WM_DESTROY:
        Hide();
        m_balloon.detach();  // the window is going already
        return call_previous(message, wparam, lparam);
    default: return call_previous(message, wparam, lparam);
    }
}

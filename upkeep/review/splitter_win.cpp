/*
 * A horizontal splitter bar with three visual states: normal, hot and dragging. Each state chooses
 * a fill shade and a middle-line shade, blended from the button face and button text colours.
 * Mouse moves turn the bar hot and ask for a leave notice. A button press captures the mouse.
 * While dragging, each move sends the parent a splitter_moved WM_NOTIFY with the bar's new top in
 * parent coordinates; the parent moves the bar.
 */
#include "splitter_win.h"

#include <windowsx.h>

#include "frame/handles_win.h"

// percent weights `a`, so 100 gives a and 0 gives b. For example, a face channel of 240 and a text
// channel of 0 at 80 percent give 192.
COLORREF AUSplitter::blend(COLORREF a, COLORREF b, int percent) {
    auto mix = [percent](int x, int y) { return (percent * x + (100 - percent) * y) / 100; };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

void AUSplitter::set_state(visual_state state) {
    m_state = state;
    InvalidateRect(window(), nullptr, FALSE);
}

void AUSplitter::paint() {
    // Percent of the face colour, indexed by m_state, so every state value must be 0, 1 or 2.
    static const int kFill[] = {100, 90, 80};
    static const int kLine[] = {80, 60, 40};
    paint_dc dc(window());
    const RECT& area = dc.area();
    COLORREF face = GetSysColor(COLOR_BTNFACE), text = GetSysColor(COLOR_BTNTEXT);
    FillRect(dc.get(), &area, brush_t(CreateSolidBrush(blend(face, text, kFill[m_state]))).get());
    RECT client;
    GetClientRect(window(), &client);
    // A one-pixel line at half the client height, clipped to the area being painted.
    RECT line = {area.left, client.bottom / 2, area.right, client.bottom / 2 + 1};
    FillRect(dc.get(), &line, brush_t(CreateSolidBrush(blend(face, text, kLine[m_state]))).get());
}

// Hot under the mouse; while dragged, tells the parent where the bar's top edge goes.
void AUSplitter::on_mouse_move(POINT point) {
    // Set on every move because WM_SETCURSOR is answered without the default handling.
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_SIZENS)));
    if (m_state == state_normal) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window(), 0};
        TrackMouseEvent(&track);
        set_state(state_hot);
    } else if (m_state == state_dragging) {
        HWND parent = GetParent(window());
        MapWindowPoints(window(), parent, &point, 1);
        splitter_notification n{};
        n.header.hwndFrom = window();
        n.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window()));
        n.header.code = splitter_moved;
        // m_grab_offset is the press's y within the bar, so the bar keeps the same point under the
        // cursor. For example, a press 3 pixels down and the mouse at parent y 250 give top 247.
        n.top = point.y - m_grab_offset;
        SendMessageW(parent, WM_NOTIFY, n.header.idFrom, reinterpret_cast<LPARAM>(&n));
    }
}

LRESULT AUSplitter::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: paint(); return 0;
    case WM_ERASEBKGND:
    case WM_SETCURSOR:
    // 1 from WM_NCHITTEST is HTCLIENT, so the whole bar is client area. Background erasing is
    // skipped because paint fills the area itself.
    case WM_NCHITTEST: return 1;
    case WM_MOUSEMOVE: on_mouse_move(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}); return 0;
    case WM_LBUTTONDOWN:
        m_grab_offset = GET_Y_LPARAM(lparam);
        set_state(state_dragging);
        SetCapture(window());
        return 0;
    case WM_LBUTTONUP:
        ReleaseCapture();
        set_state(state_normal);
        return 0;
    case WM_CAPTURECHANGED:
    case WM_MOUSELEAVE:
        // Losing the capture, or the mouse leaving, ends any hot or dragging state.
        if (m_state != state_normal) set_state(state_normal);
        return 0;
    default: return call_previous(message, wparam, lparam);
    }
}

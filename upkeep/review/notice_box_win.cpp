/*
 * A modal notice dialog. AUNoticeBox builds a notice_box on the stack and runs it over the owner.
 * On WM_INITDIALOG it sets the caption, the icon and the system message font. It then measures the
 * wrapped text and, when the text is taller than the template's box, grows the box, the panel, the
 * dialog and the controls below it. Before the controls are destroyed, WM_DESTROY reads the check
 * box into m_dont_show, so that run can report it once the modal loop returns.
 */
#include "notice_box_win.h"

#include "frame/api/shared_win.h"
#include "frame/component_win.h"
#include "frame/dialog_window_win.h"
#include "frame/handles_win.h"
#include "frame/utf16_win.h"
#include "notice_box_ids.h"

namespace {

class notice_box : public dialog_window {
public:
    notice_box(const char* caption, const char* text, HICON icon) : m_caption(caption), m_text(text), m_icon(icon) {}

    notice_box_result run(HWND owner) {
        INT_PTR result = run_modal(component::module_handle(), IDD_NOTICE_BOX, owner);
        // Results of -1 and 0 both count as not shown. Any other result comes from EndDialog,
        // which only ever passes IDOK or IDCANCEL, so its low word is the button.
        if (result == -1 || result == 0) return {notice_box_not_shown, false};
        return {static_cast<int>(LOWORD(result)), m_dont_show};
    }

private:
    INT_PTR on_message(UINT message, WPARAM wparam, LPARAM lparam) override {
        HWND dialog = handle();
        switch (message) {
        case WM_INITDIALOG: init(); return TRUE;
        case WM_CTLCOLORSTATIC:
            return on_ctl_colour_static(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(dialog, LOWORD(wparam));
            return TRUE;
        case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
        case WM_DESTROY:
            // Read here because the check box still exists during WM_DESTROY and is gone once
            // run_modal returns. The font is released only now, because the text control uses it
            // until it is destroyed.
            m_dont_show = IsDlgButtonChecked(dialog, IDC_NB_DONT_SHOW) == BST_CHECKED;
            m_font.reset();
            return FALSE;
        default: return FALSE;
        }
    }

    // The header panel, its icon and its text in the window colours; the rest keeps
    // the dialog's. The colours set on the DC are for the control's own painting.
    INT_PTR on_ctl_colour_static(HDC dc, HWND control) {
        int id = GetDlgCtrlID(control);
        // FALSE leaves every other static control to the dialog's default colours.
        if (id != IDC_NB_ICON && id != IDC_NB_TEXT && id != IDC_NB_PANEL) return FALSE;
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    }

    void init() {
        HWND dialog = handle();
        uSetWindowText(dialog, m_caption);
        SendDlgItemMessageW(dialog, IDC_NB_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_icon), 0);
        // The size with iPaddedBorderWidth, which systems from Vista on expect.
        NONCLIENTMETRICSW metrics{};
        static_assert(sizeof metrics == 504, "NONCLIENTMETRICSW of Vista and later");
        metrics.cbSize = sizeof metrics;
        HWND text = GetDlgItem(dialog, IDC_NB_TEXT);
        // If the metrics cannot be read, the text keeps the template's font, and the measurement
        // below uses whatever font WM_GETFONT reports.
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
            m_font.reset(CreateFontIndirectW(&metrics.lfMessageFont));
            SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
        }

        const RECT box = rect_in_parent(text);
        const int template_height = box.bottom - box.top;
        std::wstring wide = utf8_to_wide(m_text);
        // The width is the box's width and the height is 0. DT_CALCRECT wraps the text to that
        // width and moves bottom down to the height the text needs.
        RECT measured = {0, 0, box.right - box.left, 0};
        {
            window_dc dc(text);
            HFONT font = reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0));
            gdi_selection selected(dc.get(), font);
            DrawTextExW(dc.get(), &wide[0], static_cast<int>(wide.size()), &measured,
                        DT_WORDBREAK | DT_EXTERNALLEADING | DT_CALCRECT | DT_NOPREFIX, nullptr);
        }
        const int height = measured.bottom - measured.top;
        // The text box takes the measured height even when it is shorter than the template's box;
        // only growth moves the other controls.
        SetWindowPos(text, nullptr, 0, 0, box.right - box.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowTextW(text, wide.c_str());

        // For example, a template height of 40 and a measured height of 70 give growth 30. The
        // icon moves down 15 to stay centred on the text, and the panel grows 30. The separator,
        // the check box and the buttons move down 30. The window grows 30 and moves up 15, so it
        // stays centred where it was.
        const int growth = height > template_height ? height - template_height : 0;
        if (growth == 0) return;
        auto move_by = [&](int id, int down, int taller) {
            HWND control = GetDlgItem(dialog, id);
            const RECT r = rect_in_parent(control);
            SetWindowPos(control, nullptr, r.left, r.top + down, r.right - r.left, r.bottom - r.top + taller,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        };
        move_by(IDC_NB_ICON, growth / 2, 0);
        move_by(IDC_NB_PANEL, 0, growth);
        for (int id : {IDC_NB_SEPARATOR, IDC_NB_DONT_SHOW, IDC_NB_OK, IDC_NB_CANCEL}) move_by(id, growth, 0);
        RECT window;
        GetWindowRect(dialog, &window);
        SetWindowPos(dialog, nullptr, window.left, window.top - growth / 2, window.right - window.left,
                     window.bottom - window.top + growth, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    const char* m_caption;
    const char* m_text;
    HICON m_icon;
    font_t m_font;
    bool m_dont_show = false;
};

}  // namespace

notice_box_result AUNoticeBox(HWND owner, const char* caption, const char* text, HICON icon) {
    notice_box box(caption, text, icon);
    return box.run(owner);
}

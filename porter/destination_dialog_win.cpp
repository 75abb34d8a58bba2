/*
 * Runs a modal dialog that fills a combo box with the given lines and selects the remembered
 * destination, adding it when the list lacks it. On OK, the box's text and the export check are
 * written into the caller's destination_choice. The dialog holds references to the lines and the
 * choice, which stay valid because the dialog lives only inside ask_destination.
 */
#include "destination_dialog_win.h"

#include "destination_dialog_ids.h"
#include "frame/api/exceptions.h"
#include "frame/api/shared_win.h"
#include "frame/component_win.h"
#include "frame/dialog_window_win.h"
#include "porter_settings.h"

namespace {

class destination_dialog final : public dialog_window {
public:
    destination_dialog(const std::vector<std::string>& lines, destination_choice& choice)
        : m_lines(lines), m_choice(choice) {}

    INT_PTR show(HWND owner) { return run_modal(component::module_handle(), IDD_SEND_TO_DEVICE, owner); }

private:
    INT_PTR on_message(UINT message, WPARAM wparam, LPARAM) override {
        switch (message) {
        // Returning FALSE keeps the focus that init gave the box, rather than letting the dialog
        // choose the default control.
        case WM_INITDIALOG: init(); return FALSE;  // the focus is set
        case WM_COMMAND:
            // Only the buttons themselves (whole parameter 1 or 2); notifications pass.
            if (wparam == IDOK) {
                string_sink_std text;
                uGetDlgItemText(handle(), IDC_SD_DESTINATION, text);
                m_choice.pattern = text.str();
                m_choice.export_playlist = IsDlgButtonChecked(handle(), IDC_SD_EXPORT) == BST_CHECKED;
                EndDialog(handle(), IDOK);
            } else if (wparam == IDCANCEL) {
                EndDialog(handle(), IDCANCEL);
            }
            return TRUE;
        default: return FALSE;
        }
    }

    void init() {
        HWND box = GetDlgItem(handle(), IDC_SD_DESTINATION);
        SendMessageW(box, CB_RESETCONTENT, 0, 0);
        for (const std::string& line : m_lines) uSendMessageText(box, CB_ADDSTRING, 0, line.c_str());
        const std::string remembered = cfg_last_destination.get();
        // With nothing remembered, the first line is selected. Otherwise the text is searched from
        // the start of the list; when no item matches, it is added and selected at the index
        // CB_ADDSTRING returns, which is its sorted position.
        if (remembered.empty()) {
            SendMessageW(box, CB_SETCURSEL, 0, 0);
        } else if (uSendMessageText(box, CB_SELECTSTRING, static_cast<WPARAM>(-1), remembered.c_str()) == CB_ERR) {
            LRESULT added = uSendMessageText(box, CB_ADDSTRING, 0, remembered.c_str());
            SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(added), 0);
        }
        // A limit of 0 lifts the edit field's default text-length limit.
        SendMessageW(box, CB_LIMITTEXT, 0, 0);
        SetFocus(box);
    }

    const std::vector<std::string>& m_lines;
    destination_choice& m_choice;
};

}  // namespace

bool ask_destination(HWND owner, const std::vector<std::string>& lines, destination_choice& choice) {
    destination_dialog dialog(lines, choice);
    INT_PTR result = dialog.show(owner);
    // A result of -1 throws exception_win32 with GetLastError's code, so a dialog that could not
    // be shown is not mistaken for Cancel.
    if (result == -1) throw exception_win32(GetLastError());
    return result == IDOK;
}

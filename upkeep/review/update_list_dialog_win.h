// AUULD: the update list dialog, in which the user reviews the result of a check:
// the list of updates (or of all components), each one's details and release notes,
// choosing what to install, hiding updates, and the install hand-off. It draws an
// update_list_model, which holds the list's rules, and writes the settings through
// upkeep_settings. Modeless, top-level, at most one per process: the caller keeps
// the window of the open one, which the dialog sets and clears. Main thread only.
//
// Ownership: the dialog object owns itself. Open creates it with new and hands out
// only the window; the object deletes itself after its window's last message
// (on_window_gone), however the window goes (Close, the close box, the install
// hand-off, or the host destroying it). Nobody else deletes it, and nobody keeps a
// pointer to it, only the window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <optional>
#include <vector>

#include "frame/dialog_window_win.h"
#include "frame/handles_win.h"
#include "protocol/json_value.h"
#include "rich_view_win.h"
#include "splitter_win.h"
#include "update_list_dialog_ids.h"
#include "update_list_layout_win.h"
#include "update_list_model.h"
#include "upkeep/settings/link_label_win.h"

class AUULD : public dialog_window {
public:
    // Opens the dialog on the answer's "updates" array; answers its window, or nullptr
    // (after a console line) when it could not be created. `open_dialog` holds the
    // open dialog's window (nullptr when none) for as long as it exists.
    static HWND Open(HWND& open_dialog, const JSONValuePtr& updates, bool show_all, bool manual,
                     bool record_check_time);
    // When no dialog is open (`open_dialog` is nullptr) answers true: a check may
    // start. Otherwise brings the dialog to the user's attention (a manual request also
    // shows and raises it) and answers false.
    static bool Flash(HWND open_dialog, bool manual);

private:
    // Only Open creates the object and only the object deletes itself.
    AUULD(HWND& open_dialog, const JSONValuePtr& updates, bool show_all, bool manual, bool record_check_time);
    ~AUULD() override;

    INT_PTR on_message(UINT message, WPARAM wparam, LPARAM lparam) override;
    // The window is gone: deletes this object.
    void on_window_gone() override;

    // Message handlers; each answers as the dialog procedure must for its message.
    INT_PTR on_init_dialog();
    INT_PTR on_notify(WPARAM wparam, LPARAM lparam);
    INT_PTR on_command(UINT id);
    void on_timer(UINT_PTR timer);
    void on_activate(WORD how);
    void on_destroy();

    void Init();
    void FillList();
    void Refill(std::optional<size_t> row);
    void SortList();
    void NoSelection();
    bool Toggle(int row);
    void CM(LPARAM position);
    LRESULT ULNot(NMHDR* header);
    void Install();

    void show_details(size_t row);
    void select_row(int row);
    int selected_row() const;
    // Unselects the selected row; answers it when it is one of the model's.
    std::optional<size_t> take_selection();
    void update_install_button();
    void show_hidden_bar();
    void on_header_click(int column);
    void on_show_all();
    void on_show_hidden();
    void hide_or_unhide(int row);

    HWND list() const { return GetDlgItem(handle(), IDC_UL_LIST); }
    bool is_row(int row) const { return row >= 0 && static_cast<size_t>(row) < m_model.row_count(); }

    HWND& m_open_dialog;
    update_list_model m_model;
    bool m_interactive;
    uint64_t m_pending_check_time = 0;

    module_t m_rich_edit_library;
    update_list_layout m_layout;
    AUSplitter m_splitter;
    AURichView m_details;
    AULinkLabel m_show_hidden;
    font_t m_bold_font;
    icon_t m_big_icon;
    icon_t m_small_icon;
    bool m_registered = false;
};

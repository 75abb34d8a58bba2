// sendtodevice_pref: the preferences page "Send To Device" under the host's "Tools"
// branch. Every change is stored at once; there is nothing to apply. The command
// catalogue that its combo box offers is rebuilt each time the page opens.
#include <windows.h>

#include <string>
#include <vector>

#include "command_catalogue.h"
#include "frame/api/exceptions.h"
#include "frame/api/preferences_page_win.h"
#include "frame/api/shared_win.h"
#include "frame/component_win.h"
#include "frame/console.h"
#include "frame/dialog_window_win.h"
#include "frame/service_factory.h"
#include "frame/service_lookup.h"
#include "frame/utf16_win.h"
#include "porter_settings.h"
#include "prefs_page_ids.h"
#include "sample_selection.h"

#ifndef VL_HELP_SITE_URL
#error "VL_HELP_SITE_URL must name the host's online help site"
#endif

namespace {

// Identifies this page to the host through get_guid; get_parent_guid places it under
// preferences_branches::tools.
constexpr guid kPage = guid::parse("{37323C13-E4AE-488E-89D6-2119E6E72C4A}");

// The routines that gather the commands; the catalogue lives until the next opening.
class sdv_menu_helpers {
protected:
    // One catalogue for the process, shared through this base by the page window and the page
    // service; the combo box's item data indexes into it, and those indexes hold only until the
    // next rebuild.
    static std::vector<catalogue_entry>& catalogue() {
        static std::vector<catalogue_entry> entries;
        return entries;
    }
    static void rebuild_catalogue() {
        // Cleared first, so that when finding the sample or building throws, the catalogue is left
        // empty instead of holding the previous opening's entries.
        catalogue().clear();
        metadb_handle_list_impl sample;
        // The sample list holds the one track found, or nothing when no way gives a track; the
        // catalogue is built against that list.
        if (service_ptr_t<metadb_handle> track = find_sample_track()) sample.add_item(track.get_ptr());
        catalogue() = build_command_catalogue(lookup_all_counted<contextmenu_item>(), sample);
    }
};

// Ties a check box to the setting it mirrors: checked is stored as 1, unchecked as 0, and any
// nonzero value shows as checked.
struct check_box_variable {
    int id;
    cfg_int_t<int32_t>& variable;
};

// Created with new by sendtodevice_pref::create; once its window exists it deletes itself in
// on_window_gone, so no one else frees it.
class page_window final : public dialog_window, sdv_menu_helpers {
public:
    HWND create(HWND parent) { return create_modeless(component::module_handle(), IDD_PREFS_PAGE, parent); }

private:
    const check_box_variable m_boxes[4] = {{IDC_PP_TAG_SOURCES, cfg_tag_sources},
                                           {IDC_PP_PROCESS, cfg_process_destinations},
                                           {IDC_PP_PROMPT_CONVERSION, cfg_prompt_conversion},
                                           {IDC_PP_COPY_COVER_ART, cfg_copy_cover_art}};
    // Ties an edit control to a string setting that follows every change of its text.
    struct edit_variable {
        int id;
        cfg_string& variable;
    };
    const edit_variable m_edits[3] = {{IDC_PP_DEVICE_PATHS, cfg_device_paths},
                                      {IDC_PP_ENCODER_COMMAND, cfg_encoder_command_line},
                                      {IDC_PP_COVER_FILENAME, cfg_cover_filename}};

    // Every WM_COMMAND goes to all three handlers; each checks the control id and notification
    // itself and ignores the rest. FALSE is answered for every message.
    INT_PTR on_message(UINT message, WPARAM wparam, LPARAM) override {
        if (message == WM_INITDIALOG) {
            init();
        } else if (message == WM_COMMAND) {
            on_check_box(wparam);
            on_combo_box(wparam);
            on_edit(wparam);
        }
        return FALSE;
    }
    void on_window_gone() override { delete this; }

    // Loads the controls from the settings, then fills the combo box and enables or disables it
    // from the processing setting.
    void init() {
        for (const check_box_variable& box : m_boxes)
            CheckDlgButton(handle(), box.id, box.variable != 0 ? BST_CHECKED : BST_UNCHECKED);
        for (const edit_variable& edit : m_edits) uSetDlgItemText(handle(), edit.id, edit.variable.get_ptr());
        fill_commands();
        enable_commands();
    }

    void fill_commands() {
        try {
            rebuild_catalogue();
        } catch (const std::exception& e) {
            // Without the host's track services the page still edits everything else.
            catalogue().clear();
            console::print(std::string("vel_porter: no commands to offer for processing: ") + e.what());
        }
        HWND box = GetDlgItem(handle(), IDC_PP_PROCESS_COMMAND);
        // The list is rebuilt from scratch each opening: a blank first item, then one item per
        // catalogue entry.
        SendMessageW(box, CB_RESETCONTENT, 0, 0);
        // The blank item lets the user choose no command; on_combo_box turns its empty text into
        // zero GUIDs.
        uSendMessageText(box, CB_ADDSTRING, 0, "");
        for (size_t j = 0; j < catalogue().size(); ++j) {
            // CB_ADDSTRING answers the position the item got, which need not be j + 1, or a
            // negative error; storing j as item data lets a selection find its entry whatever its
            // position.
            LRESULT item = uSendMessageText(box, CB_ADDSTRING, 0, catalogue()[j].display_path.c_str());
            if (item >= 0) SendMessageW(box, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(j));
        }
        // Reselects the stored display path by its text, searching the whole list (wparam -1); the
        // stored GUIDs play no part here.
        uSendMessageText(box, CB_SELECTSTRING, static_cast<WPARAM>(-1), cfg_process_command_path.get_ptr());
    }

    void enable_commands() {
        EnableWindow(GetDlgItem(handle(), IDC_PP_PROCESS_COMMAND), cfg_process_destinations != 0);
    }

    void on_check_box(WPARAM wparam) {
        for (const check_box_variable& box : m_boxes) {
            // The whole wparam is compared, so only notifications whose high word is zero
            // (BN_CLICKED) match a box id.
            if (wparam != static_cast<WPARAM>(box.id)) continue;
            box.variable = IsDlgButtonChecked(handle(), box.id) == BST_CHECKED ? 1 : 0;
            // Runs for any box, but it rereads only cfg_process_destinations, so only the
            // processing box changes the outcome.
            enable_commands();
        }
    }

    void on_combo_box(WPARAM wparam) {
        if (LOWORD(wparam) != IDC_PP_PROCESS_COMMAND || HIWORD(wparam) != CBN_SELCHANGE) return;
        HWND box = GetDlgItem(handle(), IDC_PP_PROCESS_COMMAND);
        LRESULT selected = SendMessageW(box, CB_GETCURSEL, 0, 0);
        if (selected == CB_ERR) return;
        // Read whole, however long: a cut path would not select its item again.
        LRESULT length = SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
        // Room for the text plus its terminating NUL, with a CB_ERR length counted as 0: a
        // 12-character path gets 13 wide characters, and the resize below trims back to 12.
        std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
        if (length > 0)
            SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(length > 0 ? length : 0));
        // Stored even for the blank item, where it is empty, since fill_commands reselects by this
        // text.
        cfg_process_command_path = wide_to_utf8(text);
        const size_t j = static_cast<size_t>(SendMessageW(box, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
        // Empty text (the blank item) or an index outside the current catalogue clears both GUIDs,
        // so no command is stored for processing.
        if (text.empty() || j >= catalogue().size()) {
            cfg_process_command = guid{};
            cfg_process_subcommand = guid{};
        } else {
            cfg_process_command = catalogue()[j].command;
            cfg_process_subcommand = catalogue()[j].subcommand;
        }
    }

    void on_edit(WPARAM wparam) {
        // EN_CHANGE comes with each edit, so the setting is written as the user types.
        if (HIWORD(wparam) != EN_CHANGE) return;
        for (const edit_variable& edit : m_edits) {
            if (LOWORD(wparam) != edit.id) continue;
            string_sink_std text;
            uGetDlgItemText(handle(), edit.id, text);
            edit.variable = text.str();
        }
    }
};

// The page service the host asks for the page's name, place, help and window; it holds no state of
// its own.
class sendtodevice_pref : public preferences_page_v2, sdv_menu_helpers {
public:
    HWND create(HWND parent) override {
        auto* window = new page_window;
        HWND created = window->create(parent);
        if (!created) {
            // Read before delete, which could change the last error, and thrown as the page's
            // failure.
            DWORD error = GetLastError();
            delete window;
            throw exception_win32(error);
        }
        return created;
    }
    const char* get_name() override { return "Send To Device"; }
    guid get_guid() override { return kPage; }
    guid get_parent_guid() override { return preferences_branches::tools; }
    // reset_query answers false and reset does nothing: the page offers no reset.
    bool reset_query() override { return false; }
    void reset() override {}
    bool get_help_url(string_sink& out) override {
        std::string site = VL_HELP_SITE_URL;
        while (!site.empty() && site.back() == '/') site.pop_back();
        out.set_string(site + "/index.php/Vellora");
        return true;
    }
};

// One instance registered under both page interfaces.
service_factory_single_t<sendtodevice_pref, preferences_page, preferences_page_v2> g_page;

}  // namespace

// The host's playlist-export command, a context-menu command on tracks: it asks for a
// file name (the save dialog, owned by the main window) and writes the tracks as an
// M3U8 playlist there. Main thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "frame/api/contextmenu.h"
#include "guarded_call.h"
#include "save_file_dialog.h"

class playlist_export_command : public contextmenu_item {
public:
    static constexpr guid command_guid = guid::parse("{69EAA594-13D9-4237-9BD7-11A39FDD1454}");

    // `asker` and the callbacks must outlive the command. `owner` gives the window
    // that owns the dialog and message boxes; `print` writes a console line.
    playlist_export_command(save_file_asker& asker, std::function<HWND()> owner, report_line print);

    unsigned get_num_items() override { return 1; }
    service_ptr_t<contextmenu_item_node> instantiate_item(unsigned index, const metadb_handle_list& data,
                                                          const guid& caller) override;
    guid get_item_guid(unsigned index) override;
    void get_item_name(unsigned index, string_sink& out) override;
    void get_item_default_path(unsigned index, string_sink& out) override;
    bool get_item_description(unsigned index, string_sink& out) override;
    unsigned get_item_code(unsigned) override { return 0; }
    // Runs the export for the command itself (a null `subcommand` or the command's own
    // GUID); an empty list or another sub-command does nothing. Failures to write are
    // shown in a message box, not thrown.
    void item_execute_simple(unsigned index, const guid& subcommand, const metadb_handle_list& data,
                             const guid& caller) override;
    bool item_is_mappable_shortcut(unsigned) override { return true; }
    bool item_get_display_data(unsigned index, const metadb_handle_list& data, string_sink& out,
                               unsigned& display_flags, const guid& caller) override;
    void context_command(unsigned index, const metadb_handle_list& data, const guid& caller) override;
    bool context_get_display(unsigned index, const metadb_handle_list& data, string_sink& out, unsigned& display_flags,
                             const guid& caller) override;

    // Asks for the file and writes the playlist of `data`.
    void run(const metadb_handle_list& data);

private:
    save_file_asker& m_asker;
    std::function<HWND()> m_owner;
    report_line m_print;
};

/*
 * Builds context menus from every registered contextmenu_item and runs their commands, either from
 * a popup the user picks from or by a menu path a script names. Both ways end in
 * run_context_command, which wraps the command in guarded_call. A thrown error therefore becomes
 * one report line, plus a message box when the popup started it.
 */
#include "track_commands.h"

#include "frame/api/shared_win.h"

context_menu build_context_menu(service_registry& registry, const metadb_handle_list& selection,
                                const report_line& report) {
    return context_menu(registry.all_of<contextmenu_item>(), selection, report);
}

bool run_context_command(const context_menu& menu, size_t command, HWND owner, bool show_error,
                         const report_line& report) {
    auto shown = [&](const std::string& line) {
        report(line);
        if (show_error) uMessageBox(owner, line.c_str(), "Context menu", MB_OK | MB_ICONERROR);
    };
    return guarded_call(shown, "Context menu command " + menu.path_of(command) + " failed", [&] { menu.run(command); });
}

void show_context_menu(const context_menu& menu, HWND owner, POINT at, const report_line& report) {
    if (menu.entries().empty()) return;
    // Identifier 0 is TrackPopupMenu's "nothing chosen": commands start at 1.
    menu_t popup = menu.create_popup(1);
    // The owner must be in the foreground, or the menu does not close when the user
    // clicks elsewhere.
    SetForegroundWindow(owner);
    UINT chosen = static_cast<UINT>(
        TrackPopupMenu(popup.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    // Menu identifiers are command indexes plus 1, so a chosen identifier of 3 runs command 2. A
    // dismissed menu gives 0 and fails the first test, and an identifier past command_count is
    // ignored.
    if (chosen >= 1 && chosen - 1 < menu.command_count()) run_context_command(menu, chosen - 1, owner, true, report);
}

bool run_context_command_by_path(const context_menu& menu, const std::string& path, HWND owner,
                                 const report_line& report) {
    // The path must exist and be enabled before anything runs, so each of these failures reports
    // its own reason and the command is never called.
    size_t command = menu.find(path);
    if (command == context_menu::no_command) {
        report("No context menu command " + path + " for the selection");
        return false;
    }
    if (menu.is_disabled(command)) {
        report("The context menu command " + path + " is disabled for the selection");
        return false;
    }
    return run_context_command(menu, command, owner, false, report);
}

// The context menu of a selection of tracks, built from every contextmenu_item
// service: each command that its display query shows, placed under the submenus its
// popup path names ("A/B": submenu A, in it submenu B; shared by every command with
// that path), a command whose node is a popup becoming a submenu of the node's
// children. The menu keeps its own copy of the selection, which its commands run on.
// Main thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "frame/api/contextmenu.h"
#include "frame/handles_win.h"
#include "guarded_call.h"

class context_menu {
public:
    static constexpr size_t no_command = ~static_cast<size_t>(0);

    struct entry {
        std::string text;
        unsigned flags = 0;  // contextmenu_flags
        bool separator = false;
        size_t command = no_command;  // a command's index; no_command for a submenu or separator
        std::vector<entry> children;  // a submenu's entries
    };

    // Asks `items` (in their order) about `selection`. A command whose questions throw
    // is left out and named through `report`.
    context_menu(const std::vector<service_ptr_t<contextmenu_item>>& items, const metadb_handle_list& selection,
                 const report_line& report);

    const std::vector<entry>& entries() const { return m_entries; }
    size_t command_count() const { return m_commands.size(); }
    // A command's path as the menu shows it: the texts from the top, joined by "/".
    const std::string& path_of(size_t command) const { return m_commands[command].path; }
    // Whether the command or a submenu above it is shown disabled.
    bool is_disabled(size_t command) const { return m_commands[command].disabled; }
    // The command with that path, or no_command.
    size_t find(const std::string& path) const;
    // Runs a command on the menu's selection. What the component throws goes to the caller.
    void run(size_t command) const;

    // The menu as a Windows popup menu; command i has the identifier first_id + i.
    menu_t create_popup(UINT first_id) const;

private:
    struct command {
        service_ptr_t<contextmenu_item> item;
        unsigned index;
        guid subcommand;  // null: the command itself
        std::string path;
        bool disabled;
    };

    void add_item_command(const service_ptr_t<contextmenu_item>& item, unsigned index);
    void add_node_children(entry& into, contextmenu_item_node& popup, const service_ptr_t<contextmenu_item>& item,
                           unsigned index, const std::string& path, bool disabled);
    size_t add_command(entry& leaf, command c);

    metadb_handle_list_impl m_selection;
    std::vector<entry> m_entries;
    std::vector<command> m_commands;
};

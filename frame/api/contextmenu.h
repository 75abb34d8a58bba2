// Context-menu commands on tracks: every contextmenu_item service offers a number of
// commands, each with a GUID, a name and a popup path ("Send to Device" puts the
// command in that submenu; "" in the menu itself). For a given selection a command
// can be asked for a node: a command node, or a popup node with children that the
// command builds for that selection (sub-commands with GUIDs of their own).
// Main thread. Portable: no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "metadb_handle.h"
#include "service.h"
#include "string_sink.h"

// Display flags of a command or node for a selection.
namespace contextmenu_flags {
constexpr unsigned checked = 1;   // shown with a check mark
constexpr unsigned disabled = 2;  // shown greyed; not to be run
constexpr unsigned grayed = 4;
}  // namespace contextmenu_flags

class contextmenu_item_node : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{8F0D2B76-41C3-4E5A-9B08-C7E26A1D5F39}");

    enum t_type { type_popup = 0, type_command = 1, type_separator = 2 };

    virtual t_type get_type() = 0;
    // The text and display flags for `data`; false when the node is not to be shown.
    virtual bool get_display_data(string_sink& name, unsigned& display_flags, const metadb_handle_list& data,
                                  const guid& caller) = 0;
    virtual size_t get_children_count() = 0;
    // A child of a popup: a new reference, or none.
    virtual service_ptr_t<contextmenu_item_node> get_child(size_t index) = 0;
    // The node's own GUID (the sub-command a command node runs); null when none.
    virtual guid get_guid() = 0;
    virtual void execute(const metadb_handle_list& data, const guid& caller) = 0;
    virtual bool get_description(string_sink& out) = 0;
    virtual bool is_mappable_shortcut() = 0;
};

class contextmenu_item : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{1C0802F7-CF24-49EF-B914-8B9866F19779}");

    virtual unsigned get_num_items() = 0;
    // The node of command `index` for `data`; none when the command offers nothing for it.
    virtual service_ptr_t<contextmenu_item_node> instantiate_item(unsigned index, const metadb_handle_list& data,
                                                                  const guid& caller) = 0;
    virtual guid get_item_guid(unsigned index) = 0;
    virtual void get_item_name(unsigned index, string_sink& out) = 0;
    virtual void get_item_default_path(unsigned index, string_sink& out) = 0;
    virtual bool get_item_description(unsigned index, string_sink& out) = 0;
    // Where the host may place the command (a code of the host's menus).
    virtual unsigned get_item_code(unsigned index) = 0;
    // Runs command `index` (or its sub-command `subcommand`, null for the command
    // itself) on `data`. Failures are exceptions that go back to the caller.
    virtual void item_execute_simple(unsigned index, const guid& subcommand, const metadb_handle_list& data,
                                     const guid& caller) = 0;
    virtual bool item_is_mappable_shortcut(unsigned index) = 0;
    // Whether command `index` shows for `data`; its text and display flags.
    virtual bool item_get_display_data(unsigned index, const metadb_handle_list& data, string_sink& out,
                                       unsigned& display_flags, const guid& caller) = 0;
    // Runs command `index` on `data`.
    virtual void context_command(unsigned index, const metadb_handle_list& data, const guid& caller) = 0;
    // The command's text in a menu; false when it has none of its own.
    virtual bool context_get_display(unsigned index, const metadb_handle_list& data, string_sink& out,
                                     unsigned& display_flags, const guid& caller) = 0;
};

// A context-menu command set made simple: the implementer names its commands and
// runs them; this base answers the node, display and sub-command queries. Commands
// show for any non-empty selection, with their name as text; they have no
// sub-commands. Portable.
#pragma once

#include "api/contextmenu.h"

class contextmenu_item_simple : public contextmenu_item {
public:
    service_ptr_t<contextmenu_item_node> instantiate_item(unsigned index, const metadb_handle_list& data,
                                                          const guid& caller) override;
    // Runs the command itself (context_command) only for the null sub-command.
    void item_execute_simple(unsigned index, const guid& subcommand, const metadb_handle_list& data,
                             const guid& caller) override;
    // Not shown for an empty selection; otherwise the command's display text.
    bool item_get_display_data(unsigned index, const metadb_handle_list& data, string_sink& out,
                               unsigned& display_flags, const guid& caller) override;
    // The command's name, always present.
    bool context_get_display(unsigned index, const metadb_handle_list& data, string_sink& out, unsigned& display_flags,
                             const guid& caller) override;
};

// The node of one command of a contextmenu_item: a command node without children or
// GUID of its own that forwards to its owner with its index. Holds a reference to the
// owner for its life.
class contextmenu_item_node_impl : public contextmenu_item_node {
public:
    contextmenu_item_node_impl(service_ptr_t<contextmenu_item> owner, unsigned index)
        : m_owner(std::move(owner)), m_index(index) {}

    t_type get_type() override { return type_command; }
    bool get_display_data(string_sink& name, unsigned& display_flags, const metadb_handle_list& data,
                          const guid& caller) override {
        return m_owner->item_get_display_data(m_index, data, name, display_flags, caller);
    }
    size_t get_children_count() override { return 0; }
    service_ptr_t<contextmenu_item_node> get_child(size_t) override { return nullptr; }
    guid get_guid() override { return guid{}; }
    void execute(const metadb_handle_list& data, const guid& caller) override {
        m_owner->item_execute_simple(m_index, guid{}, data, caller);
    }
    bool get_description(string_sink& out) override { return m_owner->get_item_description(m_index, out); }
    bool is_mappable_shortcut() override { return m_owner->item_is_mappable_shortcut(m_index); }

private:
    service_ptr_t<contextmenu_item> m_owner;
    unsigned m_index;
};

/*
 * Builds a flat list of context-menu commands by instantiating each item's node for the sample
 * selection. A top-level node that is a command is listed under its default path and item name,
 * with a null subcommand. A popup is walked recursively, and the display names are joined into a
 * slash path. Nested commands carry the top-level item's guid as the command and their own node's
 * guid as the subcommand.
 */
#include "command_catalogue.h"

namespace {

// An empty path gives the name alone: "" and "Play" give "Play", while "Tools" and "Play" give
// "Tools/Play".
std::string joined(const std::string& path, const std::string& name) { return path.empty() ? name : path + "/" + name; }

void walk(contextmenu_item_node& node, const std::string& path, const guid& command, const metadb_handle_list& sample,
          std::vector<catalogue_entry>& out) {
    const contextmenu_item_node::t_type type = node.get_type();
    if (type != contextmenu_item_node::type_popup && type != contextmenu_item_node::type_command) return;
    string_sink_std name;
    unsigned flags = 0;
    node.get_display_data(name, flags, sample, guid{});
    if (type == contextmenu_item_node::type_command) {
        if (flags == 0) out.push_back({joined(path, name.str()), command, node.get_guid()});
        return;
    }
    // A popup whose flags are at or above contextmenu_flags::disabled is skipped, with everything
    // inside it.
    if (flags >= contextmenu_flags::disabled) return;
    const std::string inner = joined(path, name.str());
    for (size_t i = 0; i < node.get_children_count(); ++i)
        if (service_ptr_t<contextmenu_item_node> child = node.get_child(i)) walk(*child, inner, command, sample, out);
}

}  // namespace

std::vector<catalogue_entry> build_command_catalogue(const std::vector<service_ptr_t<contextmenu_item>>& items,
                                                     const metadb_handle_list& sample) {
    std::vector<catalogue_entry> entries;
    for (const service_ptr_t<contextmenu_item>& item : items) {
        for (unsigned i = 0; i < item->get_num_items(); ++i) {
            string_sink_std path;
            item->get_item_default_path(i, path);
            const guid command = item->get_item_guid(i);
            service_ptr_t<contextmenu_item_node> node = item->instantiate_item(i, sample, guid{});
            // An item that gives no node is left out of the list.
            if (!node) continue;
            if (node->get_type() == contextmenu_item_node::type_command) {
                string_sink_std name;
                item->get_item_name(i, name);
                entries.push_back({joined(path.str(), name.str()), command, guid{}});
            } else {
                walk(*node, path.str(), command, sample, entries);
            }
        }
    }
    return entries;
}

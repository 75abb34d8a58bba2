/*
 * Supplies the default behaviour of contextmenu_item_simple. Each command index becomes a
 * contextmenu_item_node_impl that calls back into this item. Execution reaches context_command
 * only for the null sub-command. The display is the command's name with no flags, offered only
 * when the selection holds tracks.
 */
#include "contextmenu_item_simple.h"

#include "service_impl.h"

service_ptr_t<contextmenu_item_node> contextmenu_item_simple::instantiate_item(unsigned index,
                                                                               const metadb_handle_list&, const guid&) {
    // The node holds a reference to this item, so the item outlives every node it made.
    return service_new<contextmenu_item_node, contextmenu_item_node_impl>(service_ptr_t<contextmenu_item>(this), index);
}

void contextmenu_item_simple::item_execute_simple(unsigned index, const guid& subcommand,
                                                  const metadb_handle_list& data, const guid& caller) {
    // A node's execute always passes the null GUID, so node commands run; any other sub-command
    // does nothing.
    if (subcommand == guid{}) context_command(index, data, caller);
}

bool contextmenu_item_simple::item_get_display_data(unsigned index, const metadb_handle_list& data, string_sink& out,
                                                    unsigned& display_flags, const guid& caller) {
    if (data.get_count() == 0) return false;
    return context_get_display(index, data, out, display_flags, caller);
}

bool contextmenu_item_simple::context_get_display(unsigned index, const metadb_handle_list&, string_sink& out,
                                                  unsigned& display_flags, const guid&) {
    // Cleared so no value the caller left in display_flags remains.
    display_flags = 0;
    get_item_name(index, out);
    return true;
}

// The context-menu commands that the preferences page offers for processing the
// copies: every command of every contextmenu_item service as the menu would show it
// for a sample selection. Portable over the host's interfaces. Main thread.
#pragma once

#include <string>
#include <vector>

#include "frame/api/contextmenu.h"

struct catalogue_entry {
    std::string display_path;  // popup path, "/", name (the name alone without a path)
    guid command;
    guid subcommand;  // null for a plain command
};

// Walks `items` in order: a command whose node is a command is listed whatever its
// display flags; inside popups (shown only with flags below 2), only commands whose
// flags are 0.
std::vector<catalogue_entry> build_command_catalogue(const std::vector<service_ptr_t<contextmenu_item>>& items,
                                                     const metadb_handle_list& sample);

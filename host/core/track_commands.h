// Running the components' context-menu commands on tracks: from the menu the user
// opens on a selection, and by the menu path a script names. Main thread.
#pragma once

#include <windows.h>

#include <string>

#include "context_menu.h"
#include "guarded_call.h"
#include "service_registry.h"

// The context menu of `selection`, built from every contextmenu_item in `registry`;
// problems are lines through `report`.
context_menu build_context_menu(service_registry& registry, const metadb_handle_list& selection,
                                const report_line& report);

// Runs a command of `menu`. An exception that comes out of it is one line through
// `report` and, when `show_error` is set, a message box (through the helper library,
// so a scripted host prints it) owned by `owner`. Answers false when it threw.
bool run_context_command(const context_menu& menu, size_t command, HWND owner, bool show_error,
                         const report_line& report);

// Shows `menu` at the screen point `at`, owned by `owner`, and runs what the user picks.
void show_context_menu(const context_menu& menu, HWND owner, POINT at, const report_line& report);

// Runs the command whose menu path (texts joined by "/", as the menu shows them) is
// `path`, without showing anything. A path that the menu lacks, or shows disabled, is
// one line through `report`, as is an error of the command. Answers false then.
bool run_context_command_by_path(const context_menu& menu, const std::string& path, HWND owner,
                                 const report_line& report);

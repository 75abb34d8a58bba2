// Modeless dialogs of a component and the host's registry of them, which gives them
// the dialog keyboard handling (Tab, Enter, Escape) in the host's message loop.
// Without the registry a dialog only lacks that handling, so failures to reach it are
// ignored. Main thread.
#pragma once

#include <windows.h>

void register_modeless_dialog(HWND window);
void unregister_modeless_dialog(HWND window);

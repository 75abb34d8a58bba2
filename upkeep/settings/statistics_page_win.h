// Opening the public statistics page, from the consent dialog and the preferences page.
// Main thread.
#pragma once

#include <windows.h>

// Asks the shell to open the statistics page of the update server in the browser, with
// `window` as the owner of any message; the outcome is not looked at.
void open_statistics_page(HWND window);

/*
 * Builds the statistics address once, on the first call, and hands it to the shell each time.
 */
#include "statistics_page_win.h"

#include "frame/api/shared_win.h"
#include "upkeep/checking/update_endpoint.h"
#include "web_addresses.h"

void open_statistics_page(HWND window) {
    static const std::string url = statistics_page_url(kUpdateEndpointUrl);
    uShellExecute(window, "open", url.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
}

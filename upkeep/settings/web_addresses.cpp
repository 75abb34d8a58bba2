/*
 * Builds both web addresses from text alone, by string_view cuts and appends, with no network or
 * file access.
 */
#include "web_addresses.h"

#include "protocol/update_protocol.h"

std::string statistics_page_url(std::string_view endpoint_url) {
    std::string_view rest = endpoint_url;
    const size_t scheme_end = rest.find("://");
    if (scheme_end != std::string_view::npos) rest.remove_prefix(scheme_end + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // "user@host": only the host and port name the server.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    return "http://" + std::string(authority) + update_protocol::kStatisticsPagePath;
}

std::string preferences_help_url(std::string_view help_site, std::string_view version_text, const guid& page,
                                 std::string_view page_name) {
    std::string url(help_site);
    if (url.empty() || url.back() != '/') url += '/';
    const std::string braced = page.to_text();
    // The braced GUID text loses its first and last characters, the braces, before it is appended.
    url.append(version_text).append("/preferences/").append(braced, 1, braced.size() - 2);
    url.append("/").append(page_name);
    return url;
}

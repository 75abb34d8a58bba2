// The web addresses the settings windows open: the public statistics page and the
// help page of a preferences page. Portable.
#pragma once

#include <string>
#include <string_view>

#include "frame/api/guid.h"

// The statistics page on the server of the update endpoint `endpoint_url`:
// "http://" + its host (and port, when the URL names one) + "/stats". Scheme, user
// information, path, query and fragment of the endpoint are dropped.
std::string statistics_page_url(std::string_view endpoint_url);

// The help address of a preferences page: the help site (a "/" is added when it does
// not end in one), the host's version text, "/preferences/", the page GUID as
// upper-case hexadecimal digits in groups of 8-4-4-4-12 without braces, "/" and the
// page name. Version text and name are inserted as they are.
std::string preferences_help_url(std::string_view help_site, std::string_view version_text, const guid& page,
                                 std::string_view page_name);

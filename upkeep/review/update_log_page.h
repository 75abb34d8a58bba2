// The update log page: the XHTML page of download links that the install hand-off
// writes and opens. Portable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/html_text.h"
#include "upkeep/review/update_list_model.h"

// A chosen entry whose download link the page does not link (is_openable_link
// refused it): its name is written as plain text.
struct refused_download_link {
    std::string file_name;
    std::string link;
};

// The page for the update list's entries: the chosen ones (is_chosen) as links, then those up to date, then all others.
// `generated_at` is the local time "YYYY-MM-DD hh:mm" of the footer. Lines end with a line feed. Only http and https
// download links become links; the others are listed in `refused` (when given), in the page's order. An entry without a
// link keeps its empty anchor, which leads nowhere.
std::string build_update_log_page(const std::vector<update_entry>& entries, const std::vector<bool>& skip,
                                  const std::string& generated_at,
                                  std::vector<refused_download_link>* refused = nullptr);

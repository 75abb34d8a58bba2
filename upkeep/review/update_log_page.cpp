/*
 * Builds the update log page as one string of lines, each ending in a line feed. The page has
 * three lists over the same entries: those chosen for installation, with their download links;
 * those whose state is latest; and every remaining entry with a remark. Every text taken from an
 * entry passes through html_escape and has a fallback for a missing value. When the caller asks
 * for it, links that is_openable_link refuses are collected in `refused`.
 */
#include "update_log_page.h"

#include "protocol/html_text.h"
#include "protocol/update_protocol.h"
#include "upkeep/review/link_policy.h"

using update_protocol::state_ignored;
using update_protocol::state_latest;
using update_protocol::state_outdated;
using update_protocol::state_unknown;

namespace {

// The fixed head ends with the first list already opened, so the loop below writes its items
// directly.
const char* const kHead[] = {
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\">",
    "<head>",
    "<title>Vellora Tendwell Log</title>",
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />",
    "<style type=\"text/css\" media=\"all\">",
    "body { margin: 2em; background: #e3e3e3; color: #000; font: 16px Tahoma, Arial, helvetica, sans-serif; }",
    "body, h2, h2, h3, h4, ul, p, span { line-height: 120%; }",
    ".content { width: 45em; margin: 0 auto; padding: 1em; background: #fff; border: 1px solid #777; }",
    "hr { margin: 1em 0 0 0; height: 0; border: none; border-top: 1px solid #888; }",
    "h1 { margin: 0 0 1em 0; padding: 0; font-weight: bold; font-size: 160%; }",
    "h2, h3, h4 { margin: 0 0 0 0.5em; padding: 0; font-weight: bold; }",
    "h2 { font-size: 120%; }",
    "h3 { font-size: 105%; }",
    "h4 { font-size: 90%; }",
    "ul { margin-top: 0; margin-bottom: 1em; }",
    "ul.h2l { font-size: 100%; }",
    "ul.h3l { font-size: 90%; }",
    "ul.h4l { font-size: 80%; }",
    "p.footer { margin: 0; font-size: 70%; color: #888; }",
    "a, a:link, a:visited { color: #555; background: transparent; text-decoration: underline; }",
    "a:active { color: #333; background: transparent; }",
    "a:hover { color: #333; background: #f0f0f0; }",
    "li span { font-size: 80%; line-height: 120%; color: #555; }",
    "</style>",
    "</head>",
    "<body>",
    "<div class=\"content\">",
    "<h1>Vellora Tendwell Log</h1>",
    "",
    "<h2>The following components need updating:</h2>",
    "<ul class=\"h2l\">",
};

// A text of the entry, or `fallback` when it has none, escaped for the page.
std::string field(const std::optional<std::string>& text, const char* fallback) {
    // The fallback is escaped as well, like the entry's own text.
    return html_escape(text.value_or(fallback));
}

void line(std::string& page, const std::string& text) {
    page += text;
    page += '\n';
}

}  // namespace

std::string build_update_log_page(const std::vector<update_entry>& entries, const std::vector<bool>& skip,
                                  const std::string& generated_at, std::vector<refused_download_link>* refused) {
    std::string page;
    for (const char* text : kHead) line(page, text);
    // The same rule the list uses to choose entries for installation.
    const auto chosen = [&](size_t i) { return is_chosen(entries[i], skip, i); };

    for (size_t i = 0; i < entries.size(); ++i) {
        if (!chosen(i)) continue;
        const update_entry& e = entries[i];
        const std::string link = e.link.value_or("");
        std::string name = field(e.name, "");
        // An empty link still gets an anchor. A non-empty one is linked only when is_openable_link
        // accepts it with mailto refused; otherwise the name stays plain text and the link is
        // reported when `refused` is given.
        if (link.empty() || is_openable_link(link, mailto_links::refused)) {
            name = "<a href=\"" + html_escape(link) + "\">" + name + "</a>";
        } else if (refused) {
            refused->push_back({e.file_name.value_or(""), link});
        }
        // With both versions missing the item reads "(old version to new version)".
        line(page, "<li title=\"" + field(e.file_name, "") + "\">" + name + " <span>(" +
                       field(e.installed_version, "old version") + " to " + field(e.offered_version, "new version") +
                       ")</span></li>");
    }
    for (const char* text : {"</ul>", "", "<h3>The following components are up to date:</h3>", "<ul class=\"h3l\">"})
        line(page, text);

    for (const update_entry& e : entries) {
        // A latest entry is never chosen, since is_chosen needs an outdated state, so no entry
        // appears in both of the first two lists.
        if (e.state != state_latest) continue;
        line(page, "<li title=\"" + field(e.file_name, "") + "\">" + field(e.name, "") + " <span>(" +
                       field(e.installed_version, "new version") + ")</span></li>");
    }
    for (const char* text :
         {"</ul>", "", "<h4>The following components are ignored or unknown:</h4>", "<ul class=\"h4l\">"})
        line(page, text);

    for (size_t i = 0; i < entries.size(); ++i) {
        const update_entry& e = entries[i];
        // The third list holds everything neither latest nor chosen, which includes outdated
        // updates the user unticked.
        if (e.state == state_latest || chosen(i)) continue;
        std::string remark;
        // Hidden is checked first, so a hidden outdated update reads "hidden, 2.1 available"
        // rather than "skipped by user".
        if (e.hidden)
            remark = "hidden, " + field(e.offered_version, "new version") + " available";
        else if (e.state == state_unknown)
            remark = "unknown";
        else if (e.state == state_outdated)
            remark = "skipped by user, " + field(e.offered_version, "new version") + " available";
        else if (e.state == state_ignored)
            remark = field(e.ignore_reason, "ignored");
        line(page, "<li title=\"" + field(e.file_name, "") + "\">" + field(e.name, "") + " <span>(" +
                       field(e.installed_version, "version") + ", " + remark + ")</span></li>");
    }
    for (const char* text : {"</ul>", "", "<hr />"}) line(page, text);
    line(page, "<p class=\"footer\">Generated at " + generated_at + " by vel_upkeep version 1.</p>");
    for (const char* text : {"</div>", "</body>", "</html>"}) line(page, text);
    return page;
}

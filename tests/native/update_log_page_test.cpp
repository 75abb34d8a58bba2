// The update log page: its exact text for a fixture answer, escaping, defaults, and
// that an XML parser reads it as a well-formed document.
#include <expat.h>
#include <gtest/gtest.h>

#include "protocol/json_parser.h"
#include "upkeep/review/link_policy.h"
#include "upkeep/review/update_log_page.h"

namespace {

// Parses the answer by its explicit length, so the text needs no terminating null, and reads the
// entries of its "updates" member in their order.
std::vector<update_entry> updates_of(const std::string& answer) {
    return read_update_entries(*JSONParse(answer.data(), answer.size())->objectMember("updates"));
}

// The lines between the page's fixed head and its footer.
std::string lists_of(const std::string& page) {
    // The cut runs from the first "<h2>" up to, but not including, the first "<hr />", so the
    // fixed page head and the footer are left out; if "<hr />" were missing, to - from would
    // exceed the size and substr would take the rest of the page.
    size_t from = page.find("<h2>");
    size_t to = page.find("<hr />");
    return page.substr(from, to - from);
}

// Feeds the whole text to expat in one call with the final flag set, so the document must be
// complete; expat checks well-formedness only and does not validate against the doctype's DTD.
bool well_formed_xml(const std::string& text, std::string& error) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    // The message and line are read before the parser is freed, because both are held by the
    // parser.
    if (!ok)
        error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    return ok;
}

// One item of the first list ("need updating") as an XML parser reads it back.
struct read_item {
    std::string title;
    // Counts every anchor inside the item, so a doubled link would show as 2 and no link as 0.
    int anchors = 0;
    std::string href;  // of the last anchor
    std::string text;  // all character data of the item, the anchor's included
};

// Holds the state shared by the three expat callbacks through the user-data pointer: start and end
// track whether parsing is inside the "h2l" list and inside one of its items, and text appends to
// the item pushed last.
struct page_reader {
    std::vector<read_item> items;
    bool in_first_list = false;
    bool in_item = false;

    // expat passes attributes as a null-terminated array of name, value pairs, so the loop steps
    // by two and returns the value at i + 1, or nullptr when the name is absent.
    static const char* attribute(const char** attributes, const char* name) {
        for (int i = 0; attributes[i]; i += 2)
            if (std::string(attributes[i]) == name) return attributes[i + 1];
        return nullptr;
    }
    static void XMLCALL start(void* self_, const char* name, const char** attributes) {
        auto* self = static_cast<page_reader*>(self_);
        const std::string element = name;
        const char* cls = attribute(attributes, "class");
        // Every ul start resets the flag, so only a list whose class is exactly "h2l" is tracked.
        if (element == "ul") self->in_first_list = cls && std::string(cls) == "h2l";
        if (!self->in_first_list) return;
        if (element == "li") {
            self->in_item = true;
            const char* title = attribute(attributes, "title");
            // A missing title is stored as "", so a title check then fails instead of
            // dereferencing nullptr.
            self->items.push_back({title ? title : "", 0, "", ""});
        } else if (element == "a" && self->in_item) {
            const char* href = attribute(attributes, "href");
            ++self->items.back().anchors;
            self->items.back().href = href ? href : "<none>";
        }
    }
    static void XMLCALL end(void* self_, const char* name) {
        auto* self = static_cast<page_reader*>(self_);
        const std::string element = name;
        // The flags are cleared by element name alone, which holds because the page's lists nest
        // no li or ul.
        if (element == "li") self->in_item = false;
        if (element == "ul") self->in_first_list = false;
    }
    // expat may split one run of character data over several calls, so the data is appended;
    // entity references such as &amp; arrive decoded, which is why item text is compared with a
    // raw "&".
    static void XMLCALL text(void* self_, const char* data, int length) {
        auto* self = static_cast<page_reader*>(self_);
        if (self->in_first_list && self->in_item) self->items.back().text.append(data, static_cast<size_t>(length));
    }
};

// The items of the first list, or a parse error.
std::vector<read_item> read_first_list(const std::string& page, std::string& error) {
    page_reader reader;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, &page_reader::start, &page_reader::end);
    XML_SetCharacterDataHandler(parser, &page_reader::text);
    // On a parse error the items read up to that point are still returned; callers check error
    // first.
    if (XML_Parse(parser, page.data(), static_cast<int>(page.size()), 1) != XML_STATUS_OK)
        error = XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    return reader.items;
}

// Covers each state, an outdated entry the user skips, a hidden one, a name and a link that need
// escaping, and entries lacking versions, link or name so that the page's defaults show.
const char kFixture[] = R"({"updates":[
 {"state":2,"fileName":"a.dll","name":"A&B <beta>","curVersion":"1.0","version":"1.1","link":"http://x.invalid/?a=1&b=\"2\""},
 {"state":2,"fileName":"skipped.dll","name":"Skipped","curVersion":"2.0","version":"2.1"},
 {"state":2,"fileName":"hidden.dll","name":"Hidden","curVersion":"3.0","version":"3.1","_hidden":true},
 {"state":1,"fileName":"latest.dll","name":"Latest","curVersion":"4"},
 {"state":0,"fileName":"unknown.dll","name":"Unknown","curVersion":"5"},
 {"state":3,"fileName":"ignored.dll","name":"Ignored","curVersion":"6","ignoreReason":"ships with the player"},
 {"state":3,"fileName":"plain.dll","name":"Plain"},
 {"state":2,"fileName":"bare.dll"}
]})";

}  // namespace

TEST(UpdateLogPage, HtmlEscape) {
    // Only &, <, > and " are replaced; the single quote stays, which suffices for text and
    // double-quoted attributes.
    EXPECT_EQ("A&amp;B &lt;beta&gt; &quot;q&quot; it's", html_escape("A&B <beta> \"q\" it's"));
    EXPECT_EQ("", html_escape(""));
    // UTF-8 bytes pass through unchanged.
    EXPECT_EQ("\xC3\xA9t\xC3\xA9", html_escape("\xC3\xA9t\xC3\xA9"));
}

TEST(UpdateLogPage, ListsTheChosenUpToDateAndOtherEntries) {
    std::vector<update_entry> updates = updates_of(kFixture);
    // Entry 1 is skipped by the user; entry 2 is hidden (and so skipped too).
    std::vector<bool> skip = {false, true, true, true, true, true, true, false};
    // The time is passed as finished text and appears verbatim in the footer.
    std::string page = build_update_log_page(updates, skip, "2026-12-11 04:16");
    // Chosen outdated entries are linked with "(installed to offered)", and bare.dll shows an
    // empty anchor and the words "old version" and "new version"; skipped and hidden outdated
    // entries move to the third list with their reason and offered version; state 3 shows its
    // ignoreReason, or "ignored" when there is none, with "version" in place of a missing
    // curVersion.
    EXPECT_EQ(
        "<h2>The following components need updating:</h2>\n"
        "<ul class=\"h2l\">\n"
        "<li title=\"a.dll\"><a href=\"http://x.invalid/?a=1&amp;b=&quot;2&quot;\">A&amp;B &lt;beta&gt;</a> "
        "<span>(1.0 to 1.1)</span></li>\n"
        "<li title=\"bare.dll\"><a href=\"\"></a> <span>(old version to new version)</span></li>\n"
        "</ul>\n"
        "\n"
        "<h3>The following components are up to date:</h3>\n"
        "<ul class=\"h3l\">\n"
        "<li title=\"latest.dll\">Latest <span>(4)</span></li>\n"
        "</ul>\n"
        "\n"
        "<h4>The following components are ignored or unknown:</h4>\n"
        "<ul class=\"h4l\">\n"
        "<li title=\"skipped.dll\">Skipped <span>(2.0, skipped by user, 2.1 available)</span></li>\n"
        "<li title=\"hidden.dll\">Hidden <span>(3.0, hidden, 3.1 available)</span></li>\n"
        "<li title=\"unknown.dll\">Unknown <span>(5, unknown)</span></li>\n"
        "<li title=\"ignored.dll\">Ignored <span>(6, ships with the player)</span></li>\n"
        "<li title=\"plain.dll\">Plain <span>(version, ignored)</span></li>\n"
        "</ul>\n"
        "\n",
        lists_of(page));
    // The footer follows the <hr /> that lists_of stops at, and carries the given time.
    EXPECT_NE(std::string::npos,
              page.find("<hr />\n<p class=\"footer\">Generated at 2026-12-11 04:16 by vel_upkeep version 1.</p>\n"
                        "</div>\n</body>\n</html>\n"));
    // Offset 0 means nothing, not even a blank line, comes before the XHTML 1.0 Strict doctype.
    EXPECT_EQ(0u, page.find("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<html "
                            "xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\">\n<head>\n"));
    // Every line ends in "\n" alone.
    EXPECT_EQ(std::string::npos, page.find('\r'));

    std::string error;
    // The escaping checked above is what keeps the page well-formed; a raw & from a name or link
    // would fail here.
    EXPECT_TRUE(well_formed_xml(page, error)) << error;
}

TEST(UpdateLogPage, NothingChosenListsEveryOutdatedEntryAsSkippedOrHidden) {
    std::vector<update_entry> updates = updates_of(kFixture);
    // With every flag set, no entry is chosen, so the first list must come out empty.
    std::vector<bool> skip(updates.size(), true);
    std::string lists = lists_of(build_update_log_page(updates, skip, "2026-12-11 04:16"));
    EXPECT_NE(std::string::npos, lists.find("<ul class=\"h2l\">\n</ul>\n"));
    // A chosen-looking outdated entry with its flag set is listed as "skipped by user" with its
    // offered version.
    EXPECT_NE(std::string::npos, lists.find("A&amp;B &lt;beta&gt; <span>(1.0, skipped by user, 1.1 available)"));
    // An entry with neither name nor versions prints an empty name before the span and the words
    // "version" and "new version".
    EXPECT_NE(std::string::npos, lists.find("<li title=\"bare.dll\"> <span>(version, skipped by user, new version "
                                            "available)</span></li>"));
}

// Download links reach the user's browser from the page: only http and https ones
// become links; any other is left out and the name shown as plain text.
TEST(UpdateLogPage, OnlyWebDownloadLinksAreLinked) {
    struct link_case {
        std::string link;
        bool linked;
    };
    const link_case cases[] = {
        {"http://x.test/0.zip", true},
        {"HTTPS://X.TEST/1.ZIP?A=1&B=\"2\"", true},
        {"mailto:dev2@tendwell.test", false},
        {"file:///C:/Windows/System32/calc3.exe", false},
        {"javascript:alert(4)", false},
        {"data:text/html,<b>5</b>", false},
        {"vbscript:msgbox(6)", false},
        {"\\\\host\\share\\setup7.exe", false},
        {"C:\\setup8.exe", false},
        {"setup9.zip", false},
        {" http://x.test/10.zip", false},
        {"http://x.test/11.zip\n", false},
        {"http:x.test/12.zip", false},
        {"http://x.test/13\t.zip", false},
    };
    // Builds the answer in code so that links with control characters reach the entries unchanged;
    // each link is passed with its size.
    JSONValuePtr updates = JSONValue::newArray();
    for (size_t i = 0; i < std::size(cases); ++i) {
        JSONValuePtr e = JSONValue::newObject();
        e->objectSet("state", JSONValue::newInteger(2));
        e->objectSet("fileName", JSONValue::newString("f" + std::to_string(i) + ".dll"));
        // The " & co" in every name checks that escaping applies whether or not the entry is
        // linked.
        e->objectSet("name", JSONValue::newString("N" + std::to_string(i) + " & co"));
        e->objectSet("curVersion", JSONValue::newString("1"));
        e->objectSet("version", JSONValue::newString("2"));
        e->objectSet("link", JSONValue::newString(cases[i].link.data(), cases[i].link.size()));
        updates->arrayAppend(e);
    }
    std::vector<refused_download_link> refused;
    // All flags are clear, so every entry lands in the first list and its link is judged; refused
    // links are reported through the optional last argument.
    const std::string page = build_update_log_page(
        read_update_entries(*updates), std::vector<bool>(std::size(cases), false), "2026-12-11 04:16", &refused);

    std::string error;
    std::vector<read_item> items = read_first_list(page, error);
    ASSERT_EQ("", error);
    // One item per case in input order, so items[i] belongs to cases[i].
    ASSERT_EQ(std::size(cases), items.size());
    std::vector<refused_download_link> expected_refused;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const link_case& c = cases[i];
        const std::string index = std::to_string(i), name = "N" + index + " &amp; co";
        // printable_link_text keeps the control characters in the trace readable.
        SCOPED_TRACE(printable_link_text(c.link));
        EXPECT_EQ("f" + index + ".dll", items[i].title);
        EXPECT_EQ(c.linked ? 1 : 0, items[i].anchors);
        if (c.linked) {
            // The parser has decoded the entities, so the href read back must equal the raw link.
            EXPECT_EQ(c.link, items[i].href);
        }
        // Markup is dropped from the text: the name, one blank, then the span's "(1 to 2)".
        EXPECT_EQ("N" + index + " & co (1 to 2)", items[i].text);
        const std::string line = c.linked
                                     ? "<li title=\"f" + index + ".dll\"><a href=\"" + html_escape(c.link) + "\">" +
                                           name + "</a> <span>(1 to 2)</span></li>\n"
                                     : "<li title=\"f" + index + ".dll\">" + name + " <span>(1 to 2)</span></li>\n";
        EXPECT_NE(std::string::npos, page.find(line));
        if (!c.linked) {
            // The escaped form is searched for, since that is the only form in which the link
            // could appear in the page.
            EXPECT_EQ(std::string::npos, page.find(html_escape(c.link))) << "the refused link is nowhere in the page";
            expected_refused.push_back({"f" + index + ".dll", c.link});
        }
    }
    // Refused links come back in entry order, each with its file name and the raw link.
    ASSERT_EQ(expected_refused.size(), refused.size());
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(expected_refused[i].file_name, refused[i].file_name);
        EXPECT_EQ(expected_refused[i].link, refused[i].link);
    }
}

// Only chosen entries are linked, so only their links can be refused; the other
// lists never carried links.
TEST(UpdateLogPage, OnlyChosenEntriesReportRefusedLinks) {
    std::vector<update_entry> updates = updates_of(R"({"updates":[
 {"state":2,"fileName":"chosen.dll","name":"Chosen","link":"file:///chosen.exe"},
 {"state":2,"fileName":"skipped.dll","name":"Skipped","link":"file:///skipped.exe"},
 {"state":1,"fileName":"latest.dll","name":"Latest","link":"file:///latest.exe"}]})");
    std::vector<refused_download_link> refused;
    // Only chosen.dll is chosen; skipped.dll is flagged and latest.dll is up to date, so their
    // links are never judged or reported.
    std::string page = build_update_log_page(updates, {false, true, false}, "2026-12-11 04:16", &refused);
    ASSERT_EQ(1u, refused.size());
    EXPECT_EQ("chosen.dll", refused[0].file_name);
    EXPECT_EQ("file:///chosen.exe", refused[0].link);
    // None of the three links may reach the page, and no anchor at all is written.
    EXPECT_EQ(std::string::npos, page.find("file:"));
    EXPECT_EQ(std::string::npos, page.find("<a "));
}

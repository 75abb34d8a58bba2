// Which links from an update answer may be handed to the shell: web pages always,
// mail addresses only where the caller allows them, nothing else.
#include <gtest/gtest.h>

#include <string>

#include "upkeep/review/link_policy.h"

namespace {

struct link_case {
    std::string url;
    bool web;   // opened where mail links are refused (the update log page)
    bool mail;  // opened where mail links are allowed (release notes)
};

const link_case kCases[] = {
    // Web pages, the scheme in any letter case.
    {"http://updates.tendwell.test/get/a.zip", true, true},
    {"https://updates.tendwell.test/notes?a=1&b=\"2\"", true, true},
    {"HTTP://UPDATES.TENDWELL.TEST/", true, true},
    {"hTtPs://x.test", true, true},
    {"http://x", true, true},
    {"http://x.test/\xC3\xBC", true, true},  // UTF-8 after the host is fine
    {"http://user@x.test:8080/p#f", true, true},
    // Mail: only where asked.
    {"mailto:dev@tendwell.test", false, true},
    {"MAILTO:dev@tendwell.test", false, true},
    // A query may name local files to attach.
    {"mailto:dev@tendwell.test?subject=hi", false, false},
    {"mailto:a@b.test?attach=C:\\Windows\\win.ini", false, false},
    {"mailto:?to=a@b.test", false, false},
    {"mailto:", false, false},
    // Schemes that run, open or show something local.
    {"file:///C:/Windows/System32/calc.exe", false, false},
    {"FILE://host/share/setup.exe", false, false},
    {"javascript:alert(1)", false, false},
    {"JavaScript:http://x.test/", false, false},
    {"data:text/html,<script>alert(1)</script>", false, false},
    {"vbscript:msgbox(1)", false, false},
    {"ms-settings:", false, false},
    {"ftp://x.test/a.zip", false, false},
    // Paths: network share, drive, relative, rooted, protocol-relative.
    {"\\\\host\\share\\setup.exe", false, false},
    {"//host/share/setup.exe", false, false},
    {"C:\\setup.exe", false, false},
    {"c:/setup.exe", false, false},
    {"setup.exe", false, false},
    {"download/a.zip", false, false},
    {"/get/a.zip", false, false},
    {"#notes", false, false},
    // White space and control characters anywhere.
    {" http://x.test/", false, false},
    {"http://x.test/ ", false, false},
    {"\thttp://x.test/", false, false},
    {"http://x.test/\n", false, false},
    {"http://x.test/a b.zip", false, false},
    {std::string("http://x.test/\0.exe", 19), false, false},
    {"http://x.test/\x7F", false, false},
    {"\x01mailto:dev@tendwell.test", false, false},
    // "http:" without "//" and a host.
    {"http:x.test", false, false},
    {"http:/x.test", false, false},
    {"http://", false, false},
    {"https:", false, false},
    {"http:///x.test", false, false},
    {"http://\\\\host\\share\\setup.exe", false, false},
    {"http:\\\\x.test", false, false},
    // Nothing.
    {"", false, false},
    // Scheme-like texts with odd characters.
    {"http//x.test", false, false},
    {"http;//x.test", false, false},
    {"htt p://x.test", false, false},
    {"htt%70://x.test", false, false},
    {"xhttp://x.test", false, false},
    {"http+x://x.test", false, false},
    {"url:http://x.test", false, false},
    {"\xEF\xBD\x88ttp://x.test", false, false},   // a full-width h
    {"\xE2\x80\x8Bhttp://x.test", false, false},  // a zero-width space first
    {"\xE2\x80\xAEhttp://x.test", false, false},  // a right-to-left override first
    {"mailto", false, false},
    {"mail:dev@tendwell.test", false, false},
};

std::string shown(const std::string& url) { return "\"" + printable_link_text(url) + "\""; }

}  // namespace

TEST(LinkPolicy, OnlyWebAndWhereAskedMailLinksOpen) {
    for (const link_case& c : kCases) {
        EXPECT_EQ(c.web, is_openable_link(c.url, mailto_links::refused)) << shown(c.url);
        EXPECT_EQ(c.mail, is_openable_link(c.url, mailto_links::allowed)) << shown(c.url);
    }
}

TEST(LinkPolicy, ConsoleTextShowsControlCharactersAsEscapes) {
    struct row {
        std::string text;
        std::string printed;
    };
    const row rows[] = {
        {"http://x.test/", "http://x.test/"},
        {"a\nb\r\tc", "a\\x0Ab\\x0D\\x09c"},
        {std::string("\0\x1F\x7F", 3), "\\x00\\x1F\\x7F"},
        {" \xC3\xBC ", " \xC3\xBC "},
        {"", ""},
    };
    for (const row& r : rows) EXPECT_EQ(r.printed, printable_link_text(r.text)) << r.printed;
}

TEST(LinkPolicy, ConsoleLinesNameTheRefusedLink) {
    EXPECT_EQ(
        "[Autoupdate] A release notes link is shown as plain text, as only http, https and mailto links are "
        "opened: \"javascript:alert(1)\\x0A\"",
        refused_notes_link_line("javascript:alert(1)\n"));
    EXPECT_EQ(
        "[Autoupdate] The download link of a.dll is left out of the update log page, as only http and https "
        "links are written: \"\\\\host\\share\\setup.exe\"",
        refused_download_link_line("a.dll", "\\\\host\\share\\setup.exe"));
}

// Release notes as the user reads them: each component's HTML, converted and
// streamed into the real rich edit control of the update list dialog, must show the
// right characters, and the link marks must cover exactly the links' texts.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <algorithm>

#include "frame/utf16_win.h"
#include "update_dialog_harness.h"
#include "upkeep/review/rich_view_win.h"
#include "upkeep/review/update_list_dialog_ids.h"

namespace {

const std::string kLongUrl = "http://updates.tendwell.test/get/" + std::string(300, 'x') + ".zip";

// Enough lines that the notes need scrolling.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct notes_case {
    const char* component;  // the name the list shows
    const char* file;       // an installed component
    std::string html;
    std::string text;                // as the control gives it back
    std::vector<std::string> links;  // the linked runs, in order
};

const notes_case kCases[] = {
    {"Multi-byte",
     "shared.dll",
     "Gr\xC3\xB6\xC3\x9F"
     "e <a href=\"http://x.test/\xC3\xBC\">\xC3\x9Cn\xC3\xAF"
     "code</a> and <b>\xE2\x82\xAC 5</b>",
     "Gr\xC3\xB6\xC3\x9F"
     "e \xC3\x9Cn\xC3\xAF"
     "code and \xE2\x82\xAC 5",
     {"\xC3\x9Cn\xC3\xAF"
      "code"}},
    // Above 32767 and beyond the Basic Multilingual Plane, then a link counted after them.
    {"Entities",
     "vel_porter.dll",
     "&#40000;&#65533; &#128512;&#x1F600; <a href=\"http://x.test/e\">after</a>",
     "\xE9\xB1\x80\xEF\xBF\xBD \xF0\x9F\x98\x80\xF0\x9F\x98\x80 after",
     {"after"}},
    // A download link longer than any fixed buffer, and an unknown tag with a long name.
    {"Long link",
     "vel_probe.dll",
     "<a href=\"" + kLongUrl + "\">download</a> <a-very-long-unknown-tag-name-that-goes-on>ok",
     "download ok",
     {"download"}},
    // A closing tag with nothing open: the notes are shown as they came, markup and all.
    {"Broken", "vel_upkeep.dll", "<b>bold</b></div> tail &amp; more", "<b>bold</b></div> tail &amp; more", {}},
    {"Two links",
     "vlhost.exe",
     "<a href=\"http://x.test/1\">one</a> and <a href=\"http://x.test/2\">two</a>." + repeated("<br />more", 60) +
         " <a href=\"http://x.test/3\">last</a>",
     "one and two." + repeated("\vmore", 60) + " last",
     {"one", "two", "last"}},
};

std::string catalogue() {
    std::string json = R"({"components":[)";
    for (const notes_case& c : kCases) {
        if (json.back() == '}') json += ',';
        json += std::string(R"({"fileName":")") + c.file + R"(","name":")" + c.component +
                R"(","version":"9","details":")" + json_string_text(c.html) + R"("})";
    }
    return json + "]}";
}

// Selects the row of `component`; its details fill the pane.
void select_component(HWND dialog, HWND list, const char* component) {
    auto rows = list_rows(list);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        if (rows[static_cast<size_t>(row)][0] == component)
            ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_EQ(component, window_text(GetDlgItem(dialog, IDC_UL_NAME)));
}

// One update server per test suite with the catalogue `Catalogue()`; for each test a
// host whose check opened the update list dialog.
template <std::string (*Catalogue)()>
class notes_dialog_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new update_server_process(Catalogue()); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        h = std::make_unique<dialog_host>(*server, stored_settings{});
        dialog = h->check_and_wait_for_dialog();
        ASSERT_TRUE(dialog);
        list = GetDlgItem(dialog, IDC_UL_LIST);
        view = GetDlgItem(dialog, IDC_UL_DETAILS);
    }
    void select(const char* component) { select_component(dialog, list, component); }

    static inline update_server_process* server = nullptr;
    std::unique_ptr<dialog_host> h;
    HWND dialog = nullptr, list = nullptr, view = nullptr;
};

class ReleaseNotesView : public notes_dialog_test<catalogue> {};

}  // namespace

TEST_F(ReleaseNotesView, EachComponentShowsItsOwnNotesWithExactLinks) {
    ASSERT_EQ(std::size(kCases), list_rows(list).size());
    // Twice round, so that every case follows another component's notes.
    for (int round = 0; round < 2; ++round) {
        for (const notes_case& c : kCases) {
            SCOPED_TRACE(c.component);
            select(c.component);
            // The control reads a line break back as "\v" (under Wine as a space).
            std::string text = rich_text(view);
            std::string expected = c.text;
            for (std::string* t : {&text, &expected})
                for (char& ch : *t)
                    if (ch == '\v') ch = ' ';
            EXPECT_EQ(expected, text);
            EXPECT_EQ(c.links, rich_link_texts(view));
        }
    }
}

TEST_F(ReleaseNotesView, LongLinkOpensInFull) {
    select("Long link");
    POINTL at{};
    SendMessageW(view, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), 2);
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x + 1, at.y + 3));
    SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(at.x + 1, at.y + 3));
    const std::string expected = "[shell] (default) | " + kLongUrl + " |  | 10";
    EXPECT_TRUE(has_line(h->get().console().lines(), expected));
}

// The keyboard only scrolls: no caret, no selection, no editing; Tab is the dialog's.
TEST_F(ReleaseNotesView, KeysOnlyScroll) {
    select("Two links");
    SetFocus(view);
    EXPECT_GT(SendMessageW(view, EM_GETLINECOUNT, 0, 0), 60);
    EXPECT_EQ(DLGC_WANTARROWS, SendMessageW(view, WM_GETDLGCODE, 0, 0));
    auto press = [&](WPARAM key) {
        SendMessageW(view, WM_KEYDOWN, key, 0);
        SendMessageW(view, WM_CHAR, key, 0);
        SendMessageW(view, WM_KEYUP, key, 0);
    };
    auto first_line = [&] { return SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0); };
    auto selection = [&] {
        CHARRANGE range{};
        SendMessageW(view, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
        return std::make_pair(range.cpMin, range.cpMax);
    };
    const std::string text = rich_text(view);
    EXPECT_EQ(0, first_line());
    press(VK_NEXT);
    const LRESULT after_page = first_line();
    EXPECT_GT(after_page, 1);
    press(VK_DOWN);
    const LRESULT after_down = first_line();
    EXPECT_GT(after_down, after_page);
    press(VK_UP);
    EXPECT_LT(first_line(), after_down);
    press(VK_HOME);
    EXPECT_EQ(0, first_line());
    press(VK_END);
    EXPECT_GT(first_line(), after_page);
    press(VK_PRIOR);
    EXPECT_GT(first_line(), 0);
    EXPECT_EQ(std::make_pair(0L, 0L), selection());
    // Letters, deletion and shift-selection do nothing.
    for (WPARAM key : {WPARAM('A'), WPARAM(VK_DELETE), WPARAM(VK_BACK), WPARAM(VK_RIGHT)}) press(key);
    EXPECT_EQ(text, rich_text(view));
    EXPECT_EQ(std::make_pair(0L, 0L), selection());
}

// ---- Links handed to the shell ----

namespace {

// A release-notes link and whether a click may hand it to the shell: web pages and
// mail addresses only. Each is written as <a href="...">linkN</a>.
struct notes_link_case {
    std::string href;
    bool opens;
};

const notes_link_case kNotesLinks[] = {
    {"http://updates.tendwell.test/notes", true},
    {"HTTPS://updates.tendwell.test/Notes", true},
    {"mailto:dev@tendwell.test", true},
    {"mailto:dev@tendwell.test?attach=C:\\windows\\win.ini", false},
    {"file:///C:/windows/system32/calc.exe", false},
    {"javascript:alert(1)", false},
    {"data:text/html,hello", false},
    {"vbscript:msgbox(1)", false},
    {"\\\\host\\share\\setup.exe", false},
    {"C:\\windows\\system32\\calc.exe", false},
    {"setup.exe", false},
    {" http://updates.tendwell.test/spaced", false},
    {"http:updates.tendwell.test", false},
};

std::string link_text(size_t index) { return "link" + std::to_string(index); }

std::string links_catalogue() {
    std::string html;
    for (size_t i = 0; i < std::size(kNotesLinks); ++i)
        html += "<a href=\"" + kNotesLinks[i].href + "\">" + link_text(i) + "</a> ";
    return std::string(R"({"components":[{"fileName":"vel_upkeep.dll","name":"Links","version":"9","details":")") +
           json_string_text(html) +
           R"("},{"fileName":"vel_porter.dll","name":"Other","version":"9","details":"no links"}]})";
}

std::string refused_line(const std::string& href) {
    return "[Autoupdate] A release notes link is shown as plain text, as only http, https and mailto links are "
           "opened: \"" +
           href + "\"";
}

size_t count_lines(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

bool rich_is_underlined(HWND view, long from, long to) {
    CHARRANGE range{from, to};
    SendMessageW(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return (format.dwMask & CFM_UNDERLINE) && (format.dwEffects & CFE_UNDERLINE);
}

class ReleaseNotesLinks : public notes_dialog_test<links_catalogue> {
protected:
    // Where link i's text is in the view, in the control's characters.
    CHARRANGE range_of(size_t index) {
        const std::wstring text = utf8_to_wide(rich_text(view));
        const std::wstring wanted = utf8_to_wide(link_text(index) + " ");
        const size_t at = text.find(wanted);
        EXPECT_NE(std::wstring::npos, at) << link_text(index);
        return CHARRANGE{static_cast<LONG>(at), static_cast<LONG>(at + wanted.size() - 1)};
    }
    size_t shell_calls_with(const std::string& href) {
        return count_lines(h->get().console().lines(), "[shell] (default) | " + href + " |  | 10");
    }
};

}  // namespace

// Safe links are marked, underlined and open with a click; the others stay plain
// text, open with nothing, and are named once on the console.
TEST_F(ReleaseNotesLinks, OnlyWebAndMailLinksAreMarkedAndOpen) {
    select_component(dialog, list, "Links");
    std::vector<std::string> marked;
    for (size_t i = 0; i < std::size(kNotesLinks); ++i)
        if (kNotesLinks[i].opens) marked.push_back(link_text(i));
    EXPECT_EQ(marked, rich_link_texts(view));

    for (size_t i = 0; i < std::size(kNotesLinks); ++i) {
        const notes_link_case& c = kNotesLinks[i];
        SCOPED_TRACE(c.href);
        const CHARRANGE range = range_of(i);
        EXPECT_EQ(c.opens, rich_is_link(view, range.cpMin, range.cpMax));
        EXPECT_EQ(c.opens, rich_is_underlined(view, range.cpMin, range.cpMax));

        // A click on the text, as the user makes it.
        POINTL at{};
        SendMessageW(view, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), range.cpMin + 2);
        SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x + 1, at.y + 3));
        SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(at.x + 1, at.y + 3));
        EXPECT_EQ(c.opens ? 1u : 0u, shell_calls_with(c.href));

        // A click the control reports on the link's text (as the dialog reflects it)
        // opens no more than the mark allows.
        ENLINK link{};
        link.nmhdr = NMHDR{view, IDC_UL_DETAILS, static_cast<UINT>(EN_LINK)};
        link.msg = WM_LBUTTONDOWN;
        link.chrg = range;
        SendMessageW(view, AURichView::reflected_notify, IDC_UL_DETAILS, reinterpret_cast<LPARAM>(&link));
        EXPECT_EQ(c.opens ? 2u : 0u, shell_calls_with(c.href));
    }

    // Shown again after another component's notes: still one line per refused link.
    select_component(dialog, list, "Other");
    select_component(dialog, list, "Links");
    EXPECT_EQ(marked, rich_link_texts(view));
    const std::vector<std::string> lines = h->get().console().lines();
    for (const notes_link_case& c : kNotesLinks)
        EXPECT_EQ(c.opens ? 0u : 1u, count_lines(lines, refused_line(c.href))) << c.href;
}

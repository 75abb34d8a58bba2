// Download links from the answer in the update log page that "Download and install"
// writes and opens: only web pages become links; any other link is left out, the
// component's name shown as plain text, and named once on the console.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "frame/utf16_win.h"
#include "update_dialog_harness.h"
#include "upkeep/review/update_list_dialog_ids.h"

namespace {

// linked tells whether the page must show the link as an anchor.
struct download_case {
    const char* file;
    const char* name;
    std::string link;  // as the answer carries it
    bool linked;
};

// Only the https link may appear on the page; the file URL, the UNC path and the mailto link must
// each be refused.
const download_case kDownloads[] = {
    {"vel_upkeep.dll", "Tendwell", "https://updates.tendwell.test/get/vel_upkeep-2.zip", true},
    {"vel_porter.dll", "Send to Device", "file:///C:/windows/system32/calc.exe", false},
    {"vel_probe.dll", "Probe", "\\\\host\\share\\setup.exe", false},
    {"shared.dll", "Shared helper library", "mailto:dev@tendwell.test", false},
};

std::string catalogue() {
    std::string json = R"({"components":[)";
    for (const download_case& c : kDownloads) {
        // Before the first object the last character is '[', so the comma goes only between
        // objects.
        if (json.back() == '}') json += ',';
        json += std::string(R"({"fileName":")") + c.file + R"(","name":")" + c.name + R"(","version":"9","link":")" +
                json_string_text(c.link) + R"("})";
    }
    return json + "]}";
}

// The exact console line expected once for each refused link.
std::string refused_line(const download_case& c) {
    return std::string("[Autoupdate] The download link of ") + c.file +
           " is left out of the update log page, as only http and https links are written: \"" + c.link + "\"";
}

}  // namespace

TEST(DownloadLinks, LogPageLinksOnlyWebPagesAndNamesTheOthersOnce) {
    update_server_process server(catalogue());
    stored_settings settings;
    settings.install_notice_off = true;
    dialog_host h(server, settings);
    HWND dialog = h.check_and_wait_for_dialog();
    ASSERT_TRUE(dialog);
    // Waits past the double-click time so that the install button's click guard accepts the click.
    pump_for(GetDoubleClickTime() + 300);  // the click guard
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_UL_INSTALL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_UL_INSTALL)));
    // The update list dialog must be closed after the click.
    ASSERT_EQ(nullptr, find_update_list_dialog());

    const std::vector<std::string> lines = h.get().console().lines();
    std::vector<std::string> shell;
    for (const std::string& line : lines)
        if (line.rfind("[shell] ", 0) == 0) shell.push_back(line);
    ASSERT_EQ(2u, shell.size()) << "the page and the components folder, nothing else";
    // The page path sits between the first "| " and the next " |", as in "[shell] open | <path> |
    // | 10".
    const size_t from = shell[0].find("| ") + 2, to = shell[0].find(" |", from);
    const std::vector<uint8_t> bytes = read_file(utf8_to_wide(shell[0].substr(from, to - from)));
    const std::string page(bytes.begin(), bytes.end());

    for (const download_case& c : kDownloads) {
        SCOPED_TRACE(c.file);
        const std::string title = std::string("<li title=\"") + c.file + "\">";
        const std::string name = c.name;  // no character the page escapes
        const std::string item =
            c.linked ? title + "<a href=\"" + c.link + "\">" + name + "</a> <span>(" : title + name + " <span>(";
        EXPECT_NE(std::string::npos, page.find(item));
        if (!c.linked) {
            // A refused link must not appear anywhere on the page, not even as text.
            EXPECT_EQ(std::string::npos, page.find(c.link));
        }
        EXPECT_EQ(c.linked ? 0 : 1, std::count(lines.begin(), lines.end(), refused_line(c)));
    }
    // The total of "left out" lines must equal the three refused entries, so there is no extra or
    // repeated line for any component.
    const auto refused =
        std::count_if(std::begin(kDownloads), std::end(kDownloads), [](const download_case& c) { return !c.linked; });
    EXPECT_EQ(refused, std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                  return line.find("left out of the update log page") != std::string::npos;
              }));
}

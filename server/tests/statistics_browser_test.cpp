// The public statistics page as a browser shows it: headless Chromium loads /stats
// from the server in this process, its DOM is checked, and a screenshot is saved as
// stats-page.png in the test output folder (docs/screenshots/ keeps a copy).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "protocol/json_parser.h"
#include "server/file_io.h"
#include "server/statistics/statistics_filter.h"
#include "server/statistics/utc_day.h"
#include "support/recorded_statistics.h"
#include "support/statistics_server.h"

namespace {

// Chromium, started as the tests need it: no sandbox (tests may run as root), no GPU,
// nothing fetched in the background, a fresh profile each time, and a time limit.
class headless_chromium {
public:
    headless_chromium() : m_program(find()) {}
    const std::string& program() const { return m_program; }

    // Runs Chromium with `arguments` on `url`; answers its exit code. Standard output
    // goes to `output`.
    int run(const std::string& arguments, const std::string& url, const std::string& output) const {
        temporary_folder profile;
        std::string command = "timeout 120 '" + m_program +
                              "' --headless --no-sandbox --disable-gpu --disable-background-networking"
                              " --disable-component-update --disable-sync --no-first-run --user-data-dir='" +
                              profile.file("profile") + "' " + arguments + " '" + url + "' >'" + output +
                              "' 2>/dev/null";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static std::string find() {
        const char* chosen = std::getenv("CHROMIUM");
        for (const char* candidate : {chosen, "/usr/bin/chromium", "/usr/bin/chromium-browser"})
            if (candidate && file_exists(candidate)) return candidate;
        return "";
    }
    std::string m_program;
};

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Width and height from a PNG's header chunk, or {0, 0}.
std::pair<uint32_t, uint32_t> png_size(const std::string& png) {
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto big_endian = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    return {big_endian(16), big_endian(20)};
}

TEST(StatisticsBrowser, PageRendersWithChartsAndHostileTextCountsAsOther) {
    headless_chromium chromium;
    ASSERT_FALSE(chromium.program().empty()) << "Chromium is needed: install it with scripts/setup.sh";
    statistics_server server;

    // Several weeks of checks, so that the page looks as it does in use: the recorded
    // objects, more of the common ones, and one with a hostile version text.
    std::vector<JSONValuePtr> objects = recorded_statistics();
    std::vector<statistics_record> records;
    const int64_t today = utc_day_now();
    for (int64_t day = today - 40; day <= today; ++day) {
        size_t checks = 12 + size_t(day % 7) * 3;
        for (size_t i = 0; i < checks; ++i) {
            // Mostly the first three (Windows 7, 11, 10), now and then the others.
            size_t pick = i % 5 < 4 ? i % 3 : 3 + (i + size_t(day)) % (objects.size() - 3);
            records.push_back({0, day, *keep_statistics(*objects[pick]).record});
        }
    }
    open_sqlite_statistics_store(server.database_path())->append(records, today);
    const std::string hostile = R"j({"os":{"ver":"wine-<script>x=1</script>"}})j";
    ASSERT_EQ(200, server.post_check(JSONParse(hostile.data(), hostile.size())));
    server.get_after_rebuild("/stats");

    temporary_folder out;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.http().port()) + "/stats";
    ASSERT_EQ(0, chromium.run("--dump-dom", url, out.file("dom.html")));
    std::string dom = read_file(out.file("dom.html"));
    EXPECT_NE(std::string::npos, dom.find("<title>Tendwell usage statistics</title>")) << dom.substr(0, 500);
    EXPECT_EQ(15u, count_of(dom, "<svg"));  // checks per day and 14 distributions
    EXPECT_GT(count_of(dom, "<rect"), 80u);
    EXPECT_NE(std::string::npos, dom.find("Windows 7 (6.1)"));
    // The hostile text counts as "Wine (other)" and is nowhere on the page.
    EXPECT_EQ(std::string::npos, dom.find("x=1"));
    EXPECT_EQ(std::string::npos, dom.find("&lt;"));
    EXPECT_NE(std::string::npos, dom.find("Wine (other)</text>"));

    const std::string png = std::string(TEST_OUTPUT_DIR) + "/stats-page.png";
    std::remove(png.c_str());
    ASSERT_EQ(0, chromium.run("--hide-scrollbars --window-size=800,3900 --screenshot='" + png + "'", url,
                              out.file("screenshot.log")));
    ASSERT_TRUE(file_exists(png));
    EXPECT_EQ((std::pair<uint32_t, uint32_t>{800, 3900}), png_size(read_file(png)));
}

}  // namespace

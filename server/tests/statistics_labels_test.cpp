// The labels of the open sets: only texts of the collector's own forms give a label of
// their own, so no client can put its words on the public page.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "protocol/statistics_members.h"
#include "server/statistics/statistics_buckets.h"
#include "server/statistics/statistics_filter.h"
#include "server/statistics/statistics_labels.h"

namespace {

struct label_case {
    std::string text;
    std::string label;
};

TEST(StatisticsLabels, SystemVersions) {
    const std::string other = wine_other_label;
    const label_case cases[] = {
        // As the collector writes them.
        {"Windows 5.1.2600 Service Pack 3 x86", "Windows XP (5.1)"},
        {"Windows 6.1.7601 Service Pack 1 x64", "Windows 7 (6.1)"},
        {"Windows 10.0.19045 x64", "Windows 10 (10.0)"},
        {"Windows 10.0.22631 x64", "Windows 11 (10.0)"},
        {"Windows 6.2.9200", "Windows 8 (6.2)"},
        {"Windows 4.0.1381", "Windows 4.0"},
        {"Windows 99.99.1", "Windows 99.99"},
        {"wine-8.0 (Debian 8.0~repack-4), on: Linux / 6.1.0-18-amd64", "Wine 8.0"},
        {"wine-9.0-rc3, on: Linux / 6.1", "Wine 9.0-rc3"},
        {"wine-7.0~rc1+dfsg", "Wine 7.0~rc1+dfsg"},
        {"wine-1234567890abcdef, on: Linux / 6.1", "Wine 1234567890abcdef"},  // 16 characters
        // Windows texts of another form.
        {"Windows 06.01.7601", "Windows (unknown version)"},
        {"Windows 100.0.1", "Windows (unknown version)"},
        {"Windows 6.100.1", "Windows (unknown version)"},
        {"Windows 6", "Windows (unknown version)"},
        {"Windows <script>alert(1)</script>", "Windows (unknown version)"},
        {"Windows buy.cheap", "Windows (unknown version)"},
        // Wine texts of another form: one fixed label.
        {"wine (unknown version)", other},  // the collector's, when Wine hides its version
        {"wine-1234567890abcdefg", other},  // 17 characters
        {"wine-", other},
        {"wine-, on: Linux", other},
        {"wine-buy-cheap-pills", other},
        {"wine-8.0/evil", other},
        {"wine-8.0\xC3\xA9", other},
        {"wine-<script>alert(1)</script>", other},
        {"wine-\"'&amp;<img", other},
        {"WINE-8.0", other},
        {"Wine 8.0", other},
        // Neither: counted as "other" by the distribution.
        {"Linux 6.1", ""},
        {"", ""},
        {"<script>alert(2)</script>", ""},
        {" Windows 6.1.7601", ""},
    };
    for (const label_case& c : cases) EXPECT_EQ(c.label, system_label(c.text)) << c.text;
}

TEST(StatisticsLabels, ProcessorVendors) {
    const label_case cases[] = {
        {" Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz", "Intel"},
        {"AMD Ryzen 7 5800X 8-Core Processor", "AMD"},
        {"Unknown AuthenticAMD (2-8-6)", "AMD"},
        {"Unknown GenuineIntel (2-8-6)", "Intel"},
        {"Hygon C86 3185 8-core Processor", "Hygon"},
        {"Unknown CentaurHauls (1-15-6)", "VIA"},
        {"VIA Nano X2 L4350", "VIA"},
        {"Unknown   Shanghai   (1-15-7)", "Zhaoxin"},
        {"Unknown CyrixInstead (4-2-5)", "Cyrix"},
        {"Unknown GenuineTMx86 (3-4-5)", "Transmeta"},
        {"Unknown GenuineIotel (1-2-3)", ""},
        {"<script>alert(1)</script>", ""},
        {"buy cheap pills", ""},
        {"", ""},
    };
    for (const label_case& c : cases) EXPECT_EQ(c.label, processor_vendor_label(c.text)) << c.text;
}

TEST(StatisticsLabels, ScreenSizes) {
    const label_case cases[] = {
        {"1920x1080", "1920x1080"},
        {"1x1", "1x1"},
        {"99999x99999", "99999x99999"},
        {"100000x1", ""},
        {"0x1080", ""},
        {"1920x0", ""},
        {"01920x1080", ""},
        {"1920X1080", ""},
        {"1920x1080 ", ""},
        {" 1920x1080", ""},
        {"-1920x1080", ""},
        {"x1080", ""},
        {"1920x", ""},
        {"1920", ""},
        {"1920x1080x2", ""},
        {"<svg onload=x>", ""},
        {"", ""},
    };
    for (const label_case& c : cases) EXPECT_EQ(c.label, screen_size_label(c.text)) << c.text;
}

// Whatever a client writes into any text member, every open set shows only labels of
// the strict forms above: a new open set that labels a text as it comes fails here.
TEST(StatisticsLabels, NoOpenSetShowsAClientsWords) {
    const std::regex strict_forms(
        "other|Wine \\(other\\)|Wine [0-9][0-9A-Za-z.~+-]{0,15}|Windows \\(unknown version\\)|"
        "Windows [1-9]?[0-9]\\.[1-9]?[0-9]|Windows [0-9A-Za-z /.]+ \\([1-9]?[0-9]\\.[1-9]?[0-9]\\)|"
        "Intel|AMD|Hygon|VIA|Zhaoxin|Cyrix|Transmeta|[1-9][0-9]{0,4}x[1-9][0-9]{0,4}");
    const char* texts[] = {
        "wine-<script>alert(1)</script>",
        "wine-buy cheap pills",
        "Windows buy cheap pills",
        "Windows 10.0 buy cheap pills",
        "buy cheap pills",
        "<b>Intel</b> buy cheap pills",
        "1920x1080 buy cheap pills",
        "wine-8.0 buy pills",
        "Unknown AuthenticAMD (2-8-6) buy pills",
        ("\xE2\x80\xAE"
         "evil"),
        "wine-8.0\nevil",
        "Windows 6.1.7601 <svg onload=x>",
    };
    size_t open_sets = 0;
    for (const distribution_rule& rule : distribution_rules()) {
        if (!rule.labels.empty()) continue;
        ++open_sets;
        for (const char* text : texts) {
            // The text in every text member, so that the rule finds it wherever it reads.
            JSONValuePtr record = JSONValue::newObject();
            for (const statistics_members::member* m : statistics_members::all) {
                if (m->type != statistics_members::kind::text) continue;
                if (!record->objectMember(m->section, true)) record->objectSet(m->section, JSONValue::newObject());
                record->objectMember(m->section)->objectSet(m->name, JSONValue::newString(text));
            }
            std::vector<std::string> labels;
            if (!rule.classify(listed_members(*record), labels)) continue;
            for (const std::string& label : labels)
                EXPECT_TRUE(std::regex_match(label, strict_forms))
                    << rule.key << " labels \"" << text << "\" as \"" << label << "\"";
        }
    }
    EXPECT_EQ(3u, open_sets);
}

}  // namespace

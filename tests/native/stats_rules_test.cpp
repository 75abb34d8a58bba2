// The statistics collector's portable rules: processor description and feature bits,
// main window share, uptimes, folder texts, playlist sizes, version texts, and what
// other components may write into "cust".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "upkeep/stats/cpu_description.h"
#include "upkeep/stats/folder_rules.h"
#include "upkeep/stats/playlist_summary.h"
#include "upkeep/stats/provider_values.h"
#include "upkeep/stats/uptime_rules.h"
#include "upkeep/stats/version_text.h"
#include "upkeep/stats/window_share.h"

namespace {

uint32_t le32(const char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

// A processor with the given vendor and signature; with brand leaves when `brand` is
// not null (48 bytes, zero-padded).
cpuid_readings processor(const char* vendor, uint32_t highest_basic, uint32_t signature, const char* brand) {
    cpuid_readings cpu;
    cpu.leaf0 = {highest_basic, le32(vendor), le32(vendor + 8), le32(vendor + 4)};
    if (highest_basic >= 1) cpu.leaf1.eax = signature;
    cpu.highest_extended = brand ? 0x80000008 : 0x80000001;
    if (brand) {
        // 48 bytes, without a terminator when the brand fills them all.
        char bytes[48] = {};
        for (size_t i = 0; i < sizeof bytes && brand[i]; ++i) bytes[i] = brand[i];
        for (int leaf = 0; leaf < 3; ++leaf)
            cpu.brand[leaf] = {le32(bytes + 16 * leaf), le32(bytes + 16 * leaf + 4), le32(bytes + 16 * leaf + 8),
                               le32(bytes + 16 * leaf + 12)};
    }
    return cpu;
}

TEST(StatsRules, ProcessorDescription) {
    const char* forty_eight = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv";
    struct Case {
        cpuid_readings cpu;
        std::string description;
    } cases[] = {
        {processor("GenuineIntel", 0xD, 0x306C3, "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz"),
         "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz"},
        // Leading run keeps one space; inner runs shrink to one; a trailing run too.
        {processor("GenuineIntel", 0xD, 0x306C3, "      Intel(R) Xeon(R)  CPU  E5-2670 @ 2.60GHz "),
         " Intel(R) Xeon(R) CPU E5-2670 @ 2.60GHz "},
        // All 48 bytes used: the text ends with the buffer's zero bytes.
        {processor("AuthenticAMD", 0xD, 0xA20F12, forty_eight), forty_eight},
        // No brand leaves: vendor and stepping-model-family.
        {processor("GenuineIntel", 2, 0x682, nullptr), "Unknown GenuineIntel (2-8-6)"},
        {processor("GenuineIntel", 0xD, 0x306C3, nullptr), "Unknown GenuineIntel (3-60-6)"},
        // Extended family adds to the base family.
        {processor("AuthenticAMD", 0x10, 0xA20F12, nullptr), "Unknown AuthenticAMD (2-33-25)"},
        // Leaf 1 missing: all numbers 0.
        {processor("CyrixInstead", 0, 0x682, nullptr), "Unknown CyrixInstead (0-0-0)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.description, cpu_description(c.cpu)) << c.description;
}

TEST(StatsRules, ProcessorFeatureBits) {
    cpuid_readings cpu = processor("GenuineIntel", 0xD, 0x306C3, nullptr);
    cpu.leaf1.ecx = 0x7FFAFBFF;
    cpu.leaf1.edx = 0xBFEBFBFF;
    EXPECT_EQ(0x7FFAFBFFBFEBFBFFLL, cpu_feature_bits(cpu));
    // ECX bit 31 (hypervisor) makes the pattern negative.
    cpu.leaf1.ecx = 0x80000000;
    cpu.leaf1.edx = 1;
    EXPECT_EQ(INT64_MIN + 1, cpu_feature_bits(cpu));
    // Without leaf 1 there are no feature bits, whatever the registers hold.
    cpu.leaf0.eax = 0;
    EXPECT_EQ(0, cpu_feature_bits(cpu));
}

TEST(StatsRules, MainWindowShare) {
    const screen_rect quarter{100, 100, 1060, 640};  // 960 x 540 of 1920 x 1080
    struct Case {
        const char* what;
        main_window_geometry window;
        std::optional<int64_t> share;
    } cases[] = {
        {"normal window", {1, 0, {}, quarter, 1920, 1080}, 25000},
        {"minimised, restores to maximised", {2, 2, {0, 0, 10, 10}, std::nullopt, 1920, 1080}, 100000},
        {"minimised, restores to its normal position", {2, 0, quarter, std::nullopt, 1920, 1080}, 25000},
        {"minimised, other flags only", {2, 1, quarter, std::nullopt, 1920, 1080}, 25000},
        {"larger than the virtual screen", {1, 0, {}, screen_rect{-8, -8, 4000, 3000}, 1920, 1080}, 100000},
        {"maximised over two screens", {3, 0, {}, screen_rect{0, 0, 3840, 1080}, 3840, 1080}, 100000},
        {"rounds toward zero", {1, 0, {}, screen_rect{0, 0, 2, 1}, 3, 1}, 66666},
        {"tiny window", {1, 0, {}, screen_rect{0, 0, 1, 1}, 1920, 1080}, 0},
        {"window rectangle unreadable", {1, 0, quarter, std::nullopt, 1920, 1080}, std::nullopt},
        {"virtual screen without area", {1, 0, {}, quarter, 0, 0}, std::nullopt},
        {"absurd rectangle", {1, 0, {}, screen_rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 1920, 1080}, 100000},
    };
    for (const Case& c : cases) EXPECT_EQ(c.share, main_window_share(c.window)) << c.what;
}

TEST(StatsRules, SystemUptime) {
    const int64_t second = 10000000;
    EXPECT_EQ(90061, system_uptime_from_time_of_day(0, 5 * second, 5 * second + 90061 * second + second - 1));
    EXPECT_EQ(0, system_uptime_from_time_of_day(0, 7, 7));
    // Failed query, untouched preset (all ones reads as -1), clock before boot.
    EXPECT_EQ(std::nullopt, system_uptime_from_time_of_day(-1073741820, 5, 10 * second));
    EXPECT_EQ(std::nullopt, system_uptime_from_time_of_day(0, -1, -1));
    EXPECT_EQ(std::nullopt, system_uptime_from_time_of_day(0, 10 * second, 5 * second));
    // The tick count: whole seconds, and 0 again after 2^32 ms.
    EXPECT_EQ(4294967, system_uptime_from_tick_count(UINT32_MAX));
    EXPECT_EQ(0, system_uptime_from_tick_count(999));
    EXPECT_EQ(1, system_uptime_from_tick_count(1000));
}

TEST(StatsRules, ProcessUptime) {
    const file_time_reading unread;
    const file_time_reading created{0x5E8A0000, 0x01DA0000};
    const uint64_t base = created.value();
    const file_time_reading later{static_cast<uint32_t>(base + 25999999),
                                  static_cast<uint32_t>((base + 25999999) >> 32)};
    EXPECT_EQ(2u, process_uptime(created, later));
    EXPECT_EQ(std::nullopt, process_uptime(unread, later));
    EXPECT_EQ(std::nullopt, process_uptime(created, unread));
    EXPECT_EQ(std::nullopt, process_uptime(created, created));
    EXPECT_EQ(std::nullopt, process_uptime(later, created));
}

TEST(StatsRules, InstallationAndProfileFolders) {
    EXPECT_EQ("C:\\Program Files\\Vellora\\", installation_folder("C:\\Program Files\\Vellora\\vlhost.exe"));
    EXPECT_EQ("", installation_folder("vlhost.exe"));

    struct ProfileCase {
        const char* path;
        std::optional<std::string> folder;
    } profiles[] = {
        {"file://C:\\Users\\a\\AppData\\Roaming\\Vellora\\", "C:\\Users\\a\\AppData\\Roaming\\Vellora\\"},
        {"file://D:\\Vellora\\profile", "D:\\Vellora\\profile\\"},
        {"file://", "\\"},
        {"C:\\Vellora\\profile\\", std::nullopt},
        {"FILE://C:\\Vellora\\", std::nullopt},
        {"file:/C:\\", std::nullopt},
        {"", std::nullopt},
    };
    for (const ProfileCase& c : profiles) EXPECT_EQ(c.folder, profile_folder(c.path)) << c.path;

    struct RootCase {
        const char* folder;
        const char* root;
    } roots[] = {
        {"C:\\Program Files\\Vellora\\", "C:\\"},
        {"z:\\", "z:\\"},
        {"\\\\server\\share\\Vellora\\", "\\\\server\\share\\"},
        {"\\\\server\\share", "\\\\server\\share\\"},
        {"\\\\?\\C:\\Vellora\\", "\\\\?\\C:\\"},
        // Three characters, not three bytes.
        {"\xC3\xA9:\\x\\", "\xC3\xA9:\\"},
        {"C:", "C:"},
        {"", ""},
    };
    for (const RootCase& c : roots) EXPECT_EQ(c.root, drive_root(c.folder)) << c.folder;
}

struct Sizes {
    int64_t count, smallest, largest, average, locked;
    bool operator==(const Sizes& o) const {
        return count == o.count && smallest == o.smallest && largest == o.largest && average == o.average &&
               locked == o.locked;
    }
};

Sizes summed(const std::vector<std::pair<uint32_t, bool>>& playlists) {
    playlist_summary s;
    for (const auto& [items, locked] : playlists) s.add(items, locked);
    return {s.count(), s.smallest(), s.largest(), s.average(), s.locked()};
}

TEST(StatsRules, PlaylistSizes) {
    EXPECT_EQ((Sizes{0, 0, 0, 0, 0}), summed({}));
    EXPECT_EQ((Sizes{3, 3, 10, 6, 1}), summed({{3, false}, {10, true}, {5, false}}));
    EXPECT_EQ((Sizes{2, 0, 0, 0, 2}), summed({{0, true}, {0, true}}));
    // A sum beyond 32 bits: (2^32 - 1) * 2 + 2 = 2^33, a third of it rounded down. A
    // 32-bit sum would wrap to 0.
    EXPECT_EQ((Sizes{3, 2, UINT32_MAX, 2863311530, 0}), summed({{UINT32_MAX, false}, {UINT32_MAX, false}, {2, false}}));
}

TEST(StatsRules, VersionTexts) {
    EXPECT_EQ("wine-8.0 (Debian 8.0~repack-4), on: Linux / 6.1.0-18-amd64",
              wine_version_text("wine-8.0 (Debian 8.0~repack-4)", "Linux", "6.1.0-18-amd64"));
    EXPECT_EQ("wine (unknown version)", std::string(kWineUnknownVersion));
    struct Case {
        uint32_t major, minor, build;
        const char* service_pack;
        uint16_t architecture;
        const char* text;
    } cases[] = {
        {5, 1, 2600, "Service Pack 3", 0, "Windows 5.1.2600 Service Pack 3 x86"},
        {6, 1, 7601, "Service Pack 1", 9, "Windows 6.1.7601 Service Pack 1 x64"},
        {5, 2, 3790, "", 6, "Windows 5.2.3790 IA64"},
        {10, 0, 19045, "", 12, "Windows 10.0.19045"},  // ARM64: no suffix
        {6, 0, 6000, "", 5, "Windows 6.0.6000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, windows_version_text(c.major, c.minor, c.build, c.service_pack, c.architecture));
}

TEST(StatsRules, ProviderKey) {
    EXPECT_EQ("00112233445566778899AABBCCDDEEFF", provider_key(guid::parse("{00112233-4455-6677-8899-aabbccddeeff}")));
    EXPECT_EQ("6FB192EBF0804B328DBEA12B851DA051", provider_key(stats_provider::class_guid));
    EXPECT_EQ("0000000A000B000C0D0E0F1011121314", provider_key(guid::parse("{0000000A-000B-000C-0D0E-0F1011121314}")));
}

TEST(StatsRules, ValueNames) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {{nullptr, false},   {"", false},          {"a", true},
                 {"abcdefgh", true}, {"abcdefghi", false}, {"a-very-long-name", false}};
    for (const Case& c : cases) EXPECT_EQ(c.valid, is_valid_stat_name(c.name)) << (c.name ? c.name : "(null)");
}

TEST(StatsRules, WellFormedUtf8) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"\xC3\xA9t\xC3\xA9", true},  // é
        {"\xE2\x82\xAC", true},       // €
        {"\xF0\x9F\x98\x80", true},   // beyond the BMP
        {"\xEF\xBF\xBF", true},       // U+FFFF
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\x80", false},              // stray continuation byte
        {"a\xBF", false},             //
        {"\xC0\x80", false},          // overlong NUL
        {"\xC1\xBF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xF0\x8F\xBF\xBF", false},  // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false},  //
        {"\xFF", false},              //
        {"\xC3", false},              // cut at the end
        {"\xE2\x82", false},          //
        {"\xE2\x82"
         "A",
         false},                  // cut inside
        {"\xC3\xA9\xC3", false},  //
        {nullptr, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].valid, is_valid_stat_text(cases[i].text)) << i;
}

std::vector<std::string> g_violations;
void record_violation(const char* message) { g_violations.emplace_back(message); }

TEST(StatsRules, ProviderWriter) {
    g_violations.clear();
    provider_values_writer silent(&record_violation);
    EXPECT_FALSE(silent.values());  // wrote nothing: no member

    provider_values_writer writer(&record_violation);
    writer.set_int("n", 1);
    writer.set_bool("flag", true);
    writer.set_string("t", "first");
    writer.set_string("t", "second \xE2\x82\xAC");
    writer.set_int("n", -5);
    writer.set_int("abcdefgh", INT64_MIN);
    ASSERT_TRUE(writer.values());
    const JSONValue& values = *writer.values();
    EXPECT_EQ(-5, values.objectMember("n")->getInteger());
    EXPECT_TRUE(values.objectMember("flag")->getBoolean());
    EXPECT_EQ("second \xE2\x82\xAC", values.objectMember("t")->getString());
    EXPECT_EQ(INT64_MIN, values.objectMember("abcdefgh")->getInteger());
    EXPECT_TRUE(g_violations.empty());

    // Contract violations reach the handler; should it return, nothing is stored.
    provider_values_writer bad(&record_violation);
    bad.set_int("", 1);
    bad.set_bool("abcdefghi", true);
    bad.set_string(nullptr, "x");
    bad.set_string("s", "\xC3");
    bad.set_string("s", nullptr);
    EXPECT_EQ((std::vector<std::string>{"bad name length", "bad name length", "bad name length", "not valid UTF-8",
                                        "not valid UTF-8"}),
              g_violations);
    EXPECT_FALSE(bad.values());
}

}  // namespace

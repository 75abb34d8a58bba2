// The preferences page's rules that need no window: which interval entry shows a
// stored value, what the next check is, and the addresses the settings windows open.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "upkeep/checking/check_schedule.h"
#include "upkeep/settings/check_interval_choices.h"
#include "upkeep/settings/web_addresses.h"

namespace {

TEST(CheckIntervalChoices, LabelsAndHoursInListOrder) {
    const char* labels[] = {"never",     "each 8 hours", "each day",     "each 2 days", "each 4 days",
                            "each week", "each 2 weeks", "each 3 weeks", "each month"};
    const int32_t hours[] = {0, 8, 24, 48, 96, 168, 336, 504, 720};
    ASSERT_EQ(9u, check_interval_choice_count);
    for (size_t i = 0; i < check_interval_choice_count; ++i) {
        EXPECT_STREQ(labels[i], check_interval_choices[i].label) << i;
        EXPECT_EQ(hours[i], check_interval_choices[i].hours) << i;
    }
}

struct index_case {
    int32_t stored;
    size_t shown;
};

// The first entry whose hours are not below the stored value; above the longest
// interval "each day".
const index_case kIndexCases[] = {
    {INT32_MIN, 0}, {-5, 0},  {-1, 0},  {0, 0},   {1, 1},   {8, 1},    {9, 2},
    {12, 2},        {24, 2},  {25, 3},  {48, 3},  {96, 4},  {168, 5},  {169, 6},
    {336, 6},       {504, 7}, {505, 8}, {720, 8}, {721, 2}, {1000, 2}, {INT32_MAX, 2},
};

TEST(CheckIntervalChoices, StoredValueShowsTheFirstEntryNotBelowIt) {
    for (const index_case& c : kIndexCases) EXPECT_EQ(c.shown, check_interval_index(c.stored)) << c.stored;
}

struct next_case {
    const char* what;
    int32_t interval;
    uint64_t last;
    uint64_t now;
    next_check::kind_t kind;
    uint64_t time;
};

constexpr uint64_t kDay = 24 * kFileTimeHour;
// 2010-04-20 as a file time, roughly; only differences matter here.
constexpr uint64_t kLast = 129161000000000000ull;

const next_case kNextCases[] = {
    {"interval never", 0, kLast, kLast, next_check::never, 0},
    {"never, no check yet", 0, 0, kLast, next_check::never, 0},
    {"no check yet", 24, 0, kLast, next_check::soon, 0},
    {"interval not over", 24, kLast, kLast + kDay - 1, next_check::at, kLast + kDay},
    {"interval just over", 24, kLast, kLast + kDay, next_check::soon, 0},
    {"interval long over", 8, kLast, kLast + kDay, next_check::soon, 0},
    {"last check in the future", 24, kLast, kLast - kDay, next_check::at, kLast + kDay},
    {"negative stored interval", -5, kLast, kLast, next_check::soon, 0},
    {"negative interval, earlier now", -5, kLast, kLast - 6 * kFileTimeHour, next_check::at, kLast - 5 * kFileTimeHour},
    // Products beyond 64 bits wrap like the file-time arithmetic they stand for:
    // 2147483647 h is 77309411292000000000 units, 3522434997161793536 modulo 2^64.
    {"huge interval", INT32_MAX, kLast, kLast, next_check::at, kLast + 3522434997161793536ull},
};

TEST(NextCheck, NeverSoonOrATime) {
    for (const next_case& c : kNextCases) {
        next_check n = next_check_of(c.interval, c.last, c.now);
        EXPECT_EQ(c.kind, n.kind) << c.what;
        if (c.kind == next_check::at) EXPECT_EQ(c.time, n.time) << c.what;
    }
}

struct url_case {
    const char* endpoint;
    const char* stats;
};

const url_case kUrlCases[] = {
    {"http://updates.tendwell.test/au", "http://updates.tendwell.test/stats"},
    {"http://127.0.0.1:8080/au", "http://127.0.0.1:8080/stats"},
    {"https://updates.tendwell.test/au", "http://updates.tendwell.test/stats"},
    {"http://updates.tendwell.test:81/v1/au?x=1", "http://updates.tendwell.test:81/stats"},
    {"http://updates.tendwell.test?x=1", "http://updates.tendwell.test/stats"},
    {"http://updates.tendwell.test#au", "http://updates.tendwell.test/stats"},
    {"http://updates.tendwell.test", "http://updates.tendwell.test/stats"},
    {"http://user:secret@updates.tendwell.test/au", "http://updates.tendwell.test/stats"},
    {"http://[::1]:8080/au", "http://[::1]:8080/stats"},
    {"updates.tendwell.test/au", "http://updates.tendwell.test/stats"},
};

TEST(WebAddresses, StatisticsPageIsOnTheUpdateServer) {
    for (const url_case& c : kUrlCases) EXPECT_EQ(c.stats, statistics_page_url(c.endpoint)) << c.endpoint;
}

TEST(WebAddresses, HelpAddressOfAPreferencesPage) {
    constexpr guid kPage = guid::parse("{0C5586BC-7E34-4703-B80C-6F2C36C1B072}");
    const std::string expected =
        "http://help.vellora.test/Vellora 1.0.0/preferences/0C5586BC-7E34-4703-B80C-6F2C36C1B072/Tendwell";
    EXPECT_EQ(expected, preferences_help_url("http://help.vellora.test/", "Vellora 1.0.0", kPage, "Tendwell"));
    // The site's closing "/" is supplied when missing; names keep their spaces.
    EXPECT_EQ(expected, preferences_help_url("http://help.vellora.test", "Vellora 1.0.0", kPage, "Tendwell"));
    constexpr guid kLower = guid::parse("{0c5586bc-7e34-4703-b80c-6f2c36c1b072}");
    EXPECT_EQ("h/v/preferences/0C5586BC-7E34-4703-B80C-6F2C36C1B072/Send to Device",
              preferences_help_url("h/", "v", kLower, "Send to Device"));
}

}  // namespace

// ASCII letter case: only A-Z change; names compare without case byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "frame/ascii_case.h"

using namespace std::string_literals;

TEST(AsciiCase, LowersOnlyAsciiCapitals) {
    // Each case runs through both forms of ascii_lower. The "s" literal keeps the embedded NUL, so
    // the conversion must go by length, not by terminator.
    const struct {
        std::string text;
        std::string lower;
    } cases[] = {
        {"VEL_UPKEEP.DLL", "vel_upkeep.dll"},
        {"Deflate, GZIP", "deflate, gzip"},
        {"@[`{AZaz09", "@[`{azaz09"},  // the bytes next to A-Z and a-z stay
        {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},
        {"A\0B"s, "a\0b"s},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.lower, ascii_lower(c.text)) << c.text;
        // The target starts longer than any expected text, so the writing form must replace the
        // whole contents, not just the first bytes.
        std::string reused = "longer text left from before";
        ascii_lower(c.text, reused);
        EXPECT_EQ(c.lower, reused) << c.text;
    }
}

// The unequal pairs show that lengths must match and that bytes above 127, or "[" against "{", are
// never folded.
TEST(AsciiCase, ComparesIgnoringAsciiCaseOnly) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Title", "TITLE", true}, {"mp3", "MP3", true},      {"", "", true},
        {"a", "ab", false},       {"ab", "a", false},        {"\xC3\xA9", "\xC3\x89", false},
        {"[", "{", false},        {"title", "titlf", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.equal, ascii_equal_ignoring_case(c.a, c.b)) << c.a << " " << c.b;
}

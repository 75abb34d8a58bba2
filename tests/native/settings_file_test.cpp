// The settings-file tool's stream: the bytes the scripts and tests wrote by hand before
// (printf escapes as they wrote them), made through the components' own variables, and
// the assignments it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/settings_file.h"

namespace {

// Bytes from text with printf's \xHH escapes (two digits each), as a shell script writes them.
std::vector<uint8_t> printf_bytes(const std::string& text) {
    // Each "\x" and its two hex digits become one byte, and i += 3 plus the loop's ++i skip the
    // four characters. Everything else is copied byte for byte, so "X:\M" in a raw string keeps
    // its one backslash.
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\x") == 0) {
            out.push_back(static_cast<uint8_t>(std::strtoul(text.substr(i + 2, 2).c_str(), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(static_cast<uint8_t>(text[i]));
        }
    }
    return out;
}

// Pairs name=value assignments with the stream they must produce, written in printf escapes.
struct written_case {
    const char* what;
    std::vector<std::string> assignments;
    std::string printf_text;
};

// Each case compares the bytes of its printf text with what settings_stream builds from its
// assignments. The hidden_updates entries, given as b.dll then a.dll, come out as a.dll then
// b.dll, and no assignments give an empty stream.
TEST(SettingsFile, WritesTheBytesOfTheHandWrittenStreams) {
    const written_case cases[] = {
        {"the update notifier in the host runs: notice off, consent given, one hidden update, an old check, 48 h",
         {"install_notice_off=1", "stats_consent=1", "hidden_updates=vel_porter.dll=1.2",
          "last_check_time=116444736000000000", "check_interval_hours=48"},
         R"(\xff\xdb\x44\x8a\x73\xf1\x31\x4c\x81\x36\x92\xea\x4c\x9c\xdf\xaa\x01\x00\x00\x00\x01)"
         R"(\x34\xc4\xcf\x89\xfb\xe4\x07\x47\x93\xec\xe8\x68\xd2\xf1\x61\x4a\x04\x00\x00\x00\x01\x00\x00\x00)"
         R"(\x4f\x0f\xb5\x1f\xd4\x1b\x01\x4f\xb0\x65\xd2\x27\xf6\x7f\xda\x62\x1d\x00\x00\x00)"
         R"(\x01\x00\x00\x00\x0e\x00\x00\x00vel_porter.dll\x03\x00\x00\x001.2)"
         R"(\xa9\x74\x5f\xb4\x65\xa9\xe6\x41\x8e\x81\x00\xb2\x11\x9c\x09\x5d\x08\x00\x00\x00\x00\x80\x3e\xd5\xde\xb1\x9d\x01)"
         R"(\xa4\x13\xee\x7e\x4b\x65\x14\x4c\xaf\xe0\x6c\xec\x02\x48\x39\xc1\x04\x00\x00\x00\x30\x00\x00\x00)"},
        {"the demo's notifier: consent refused, no automatic checks, notice off",
         {"stats_consent=0", "check_interval_hours=0", "install_notice_off=1"},
         R"(\x34\xc4\xcf\x89\xfb\xe4\x07\x47\x93\xec\xe8\x68\xd2\xf1\x61\x4a\x04\x00\x00\x00\x00\x00\x00\x00)"
         R"(\xa4\x13\xee\x7e\x4b\x65\x14\x4c\xaf\xe0\x6c\xec\x02\x48\x39\xc1\x04\x00\x00\x00\x00\x00\x00\x00)"
         R"(\xff\xdb\x44\x8a\x73\xf1\x31\x4c\x81\x36\x92\xea\x4c\x9c\xdf\xaa\x01\x00\x00\x00\x01)"},
        {"Send to Device: a text, numbers and a GUID",
         {"device_paths=X:\\M\\%title%", "tag_sources=1", "prompt_conversion=0",
          "process_command={5E0C1B7A-3F42-4D8E-9A61-2B7C9D4E8F10}"},
         R"(\x04\xd9\x6e\xfc\x02\xb3\x7d\x49\x92\xaf\x30\x58\x92\x84\xc8\xaa\x0c\x00\x00\x00X:\M\%title%)"
         R"(\xd2\x75\xb3\xf9\x15\x82\x75\x43\xb2\xff\xb5\xd4\x30\xc1\x83\x25\x04\x00\x00\x00\x01\x00\x00\x00)"
         R"(\x12\x3b\x85\xce\x4b\x8f\xe0\x44\xa6\x94\x35\x78\x5a\xbf\x76\x00\x04\x00\x00\x00\x00\x00\x00\x00)"
         R"(\xd0\xa3\x8a\xd7\xb7\xdf\x0b\x41\xbd\x62\xc3\xff\x43\xb4\xf5\x29\x10\x00\x00\x00)"
         R"(\x7a\x1b\x0c\x5e\x42\x3f\x8e\x4d\x9a\x61\x2b\x7c\x9d\x4e\x8f\x10)"},
        {"entries of a map in key order, the extreme numbers",
         {"hidden_updates=b.dll=2", "hidden_updates=a.dll=1", "last_check_time=18446744073709551615",
          "check_interval_hours=-2147483648"},
         R"(\x4f\x0f\xb5\x1f\xd4\x1b\x01\x4f\xb0\x65\xd2\x27\xf6\x7f\xda\x62\x20\x00\x00\x00)"
         R"(\x02\x00\x00\x00\x05\x00\x00\x00a.dll\x01\x00\x00\x001\x05\x00\x00\x00b.dll\x01\x00\x00\x002)"
         R"(\xa9\x74\x5f\xb4\x65\xa9\xe6\x41\x8e\x81\x00\xb2\x11\x9c\x09\x5d\x08\x00\x00\x00)"
         R"(\xff\xff\xff\xff\xff\xff\xff\xff)"
         R"(\xa4\x13\xee\x7e\x4b\x65\x14\x4c\xaf\xe0\x6c\xec\x02\x48\x39\xc1\x04\x00\x00\x00\x00\x00\x00\x80)"},
        {"an empty map and an empty text",
         {"hidden_updates=", "last_destination="},
         R"(\x4f\x0f\xb5\x1f\xd4\x1b\x01\x4f\xb0\x65\xd2\x27\xf6\x7f\xda\x62\x04\x00\x00\x00\x00\x00\x00\x00)"
         R"(\xaf\xe9\x52\x28\xe6\x6c\x3a\x4d\xbf\x13\xcf\x43\xbe\xcb\xe4\x2b\x00\x00\x00\x00)"},
        {"nothing", {}, ""},
    };
    for (const written_case& c : cases) {
        // Tags each failure with the case's description.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(printf_bytes(c.printf_text), settings_stream(c.assignments));
    }
}

// Each assignment must throw settings_assignment_error. It may name an unknown variable, lack '=',
// or hold an empty, non-numeric, blank-led or '+' value. Other refusals: 2147483648 and
// -2147483649 (just outside 32 bits signed), -1 or 2^64 for the unsigned time, a flag other than 0
// or 1, a GUID without braces, with a bad digit or with trailing text, or a map entry without its
// second '='.
TEST(SettingsFile, RefusesWhatAVariableCannotHold) {
    const char* const wrong[] = {
        "no_such_setting=1",
        "stats_consent",
        "stats_consent=",
        "stats_consent=yes",
        "stats_consent= 1",
        "stats_consent=+1",
        "stats_consent=2147483648",
        "stats_consent=-2147483649",
        "last_check_time=-1",
        "last_check_time=18446744073709551616",
        "install_notice_off=2",
        "install_notice_off=true",
        "process_command=5E0C1B7A-3F42-4D8E-9A61-2B7C9D4E8F10",
        "process_command={5E0C1B7A-3F42-4D8E-9A61-2B7C9D4E8F1G}",
        "process_command={5E0C1B7A-3F42-4D8E-9A61-2B7C9D4E8F10}x",
        "hidden_updates=vel_porter.dll",
    };
    // Each assignment is passed alone so a throw can be traced to it.
    for (const char* assignment : wrong)
        EXPECT_THROW(settings_stream({assignment}), settings_assignment_error) << assignment;
}

}  // namespace

// The copy step with the real shell: pipe lists to the shell's double-NUL lists, source
// i to destination i with folders made on the way, and what the shell does with names
// that Windows file names cannot hold, before and after the naming rules clean them.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "porter/naming_rules.h"
#include "porter/pipe_list.h"
#include "porter/shell_copy_win.h"
#include "test_support.h"

namespace {

constexpr FILEOP_FLAGS kRunFlags = FOF_MULTIDESTFILES | FOF_NOCONFIRMMKDIR;

class PorterShellCopy : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.flac", "b.flac", "c.flac"}) {
            std::string path = wide_to_utf8(scratch.sub(utf8_to_wide(name)));
            write_file(utf8_to_wide(path), {'x', static_cast<uint8_t>(name[0])});
            pipe_list_append(sources, path);
        }
    }
    std::string to(const std::string& name) { return wide_to_utf8(scratch.sub(L"device")) + "\\" + name; }

    scratch_folder scratch;
    std::string sources;
};

TEST_F(PorterShellCopy, CopiesEachSourceToItsDestinationMakingFolders) {
    std::string destinations;
    for (const char* name : {"Artist\\Album\\1 a.flac", "Artist\\Other\\2 b.flac", "3 caf\xC3\xA9.flac"})
        pipe_list_append(destinations, to(name));
    EXPECT_TRUE(shell_copy(nullptr, sources, destinations, kRunFlags));
    EXPECT_EQ((std::vector<uint8_t>{'x', 'a'}), read_file(utf8_to_wide(to("Artist\\Album\\1 a.flac"))));
    EXPECT_EQ((std::vector<uint8_t>{'x', 'b'}), read_file(utf8_to_wide(to("Artist\\Other\\2 b.flac"))));
    EXPECT_EQ((std::vector<uint8_t>{'x', 'c'}), read_file(utf8_to_wide(to("3 caf\xC3\xA9.flac"))));
}

// Measured with Wine's shell: a name holding "<", ">" or a control character fails
// the batch (ERROR_CANCELLED, operations aborted): the items before it are copied, it
// and the ones after it are not. Cleaned by the naming rules, the same names copy.
TEST_F(PorterShellCopy, ReservedCharactersFailTheBatchUntilCleaned) {
    for (const char* bad : {"x<y.flac", "x>y.flac", "x\ty.flac", "x\x01y.flac"}) {
        SCOPED_TRACE(bad);
        std::string raw, cleaned;
        pipe_list_append(raw, to("ok1.flac"));
        pipe_list_append(raw, to(bad));
        pipe_list_append(raw, to("ok3.flac"));
        EXPECT_FALSE(shell_copy(nullptr, sources, raw, kRunFlags));
        EXPECT_TRUE(file_exists(utf8_to_wide(to("ok1.flac"))));
        EXPECT_FALSE(file_exists(utf8_to_wide(to("ok3.flac")))) << "the shell stops at the bad name";

        pipe_list_append(cleaned, to("ok1.flac"));
        pipe_list_append(cleaned, clean_destination(to(bad)));
        pipe_list_append(cleaned, to("ok3.flac"));
        for (const char* name : {"ok1.flac", "ok3.flac"}) DeleteFileW(utf8_to_wide(to(name)).c_str());
        EXPECT_TRUE(shell_copy(nullptr, sources, cleaned, kRunFlags));
        EXPECT_TRUE(file_exists(utf8_to_wide(clean_destination(to(bad)))));
        EXPECT_TRUE(file_exists(utf8_to_wide(to("ok3.flac"))));
        for (const char* name : {"ok1.flac", "ok3.flac"}) DeleteFileW(utf8_to_wide(to(name)).c_str());
        DeleteFileW(utf8_to_wide(clean_destination(to(bad))).c_str());
    }
}

}  // namespace

// The statistics test component loaded by the host: its providers enumerate as a
// collector finds them, and each behaves as the component's header describes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "frame/api/stats_provider.h"
#include "test_support.h"

namespace {

// Records every write as one line "kind name=value".
class recording_writer final : public stats_writer {
public:
    // Booleans are written as the words true and false, so the recorded lines can be compared as
    // plain text.
    void set_bool(const char* name, bool value) override {
        lines.push_back("bool " + field(name, value ? "true" : "false"));
    }
    void set_int(const char* name, int64_t value) override {
        lines.push_back("int " + field(name, std::to_string(value)));
    }
    // The text is kept byte for byte, so malformed input reaches the test unchanged.
    void set_string(const char* name, const char* utf8) override { lines.push_back("string " + field(name, utf8)); }

    std::vector<std::string> lines;

private:
    // Joins name and value with no check, so an empty name yields a line such as "int =1".
    static std::string field(const char* name, const std::string& value) { return std::string(name) + "=" + value; }
};

class StatsProbe : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the fault variable before the host starts, so the misbehaving provider begins
        // with no fault chosen.
        SetEnvironmentVariableW(L"VL_STATS_PROBE_FAULT", nullptr);
        copy_components(scratch.sub(L"components"), {L"vel_stats_probe.dll"});
        h = std::make_unique<host>(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
        h->start();
        // Providers are kept in the order the registry enumerates them, and the tests index them
        // by that order.
        providers = h->registry().all_of<stats_provider>();
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"VL_STATS_PROBE_FAULT", nullptr);
        // The provider references are dropped before the host that produced them is destroyed.
        providers.clear();
        // Clearing the variable again keeps a fault chosen by one test from reaching the next.
        h.reset();
    }

    scratch_folder scratch;
    std::unique_ptr<host> h;
    std::vector<service_ptr_t<stats_provider>> providers;
};

std::string guid_of(stats_provider& provider) {
    guid id;
    // Reads the provider's GUID into `id` and returns its text form, which the tests compare
    // against fixed strings.
    provider.get_guid(id);
    return id.to_text();
}

}  // namespace

TEST_F(StatsProbe, ProvidersEnumerateWithTheirDescriptionsAndValues) {
    ASSERT_EQ(3u, providers.size());
    stats_provider& probe = *providers[0];
    EXPECT_EQ("{6C6976E1-620F-4065-BDA5-2887449FF1B9}", guid_of(probe));
    EXPECT_STREQ("Stats probe", probe.get_name());
    ASSERT_EQ(2u, probe.get_line_count());
    EXPECT_STREQ("Whether the probe is happy", probe.get_line(0));
    EXPECT_STREQ("How many probes there are and the name of one (\xE2\x80\x9CZo\xC3\xAB\xE2\x80\x9D)",
                 probe.get_line(1));
    recording_writer values;
    probe.collect(values);
    // Duplicate names are recorded in write order and are not merged, as the two "twice" lines
    // show.
    EXPECT_EQ((std::vector<std::string>{"bool happy=true", "int count=42", "string name=Zo\xC3\xAB", "int twice=1",
                                        "int twice=2"}),
              values.lines);

    stats_provider& silent = *providers[1];
    EXPECT_EQ("{EF9196F6-1E20-4854-9741-16CF08C0CB6B}", guid_of(silent));
    EXPECT_EQ(0u, silent.get_line_count());
    // Asked anyway, it says so on the console.
    recording_writer ignored;
    silent.collect(ignored);
    // The provider's only effect is on the console, so the check reads the host's console lines.
    EXPECT_TRUE(has_line(h->console().lines(), "stats probe: the provider without lines was asked to collect"));

    // Without a fault chosen, the misbehaving provider has nothing to describe.
    stats_provider& misbehaving = *providers[2];
    EXPECT_EQ("{B40E5FFD-AB92-458F-92D1-643B2C3C0A09}", guid_of(misbehaving));
    EXPECT_EQ(0u, misbehaving.get_line_count());
}

TEST_F(StatsProbe, TheEnvironmentChoosesHowTheThirdProviderMisbehaves) {
    struct fault_case {
        const wchar_t* setting;
        std::vector<std::string> writes;  // after "bool before=true"
        bool throws;
    };
    const std::vector<fault_case> cases = {
        {L"empty-name", {"int =1"}, false},
        {L"long-name", {"int ninebytes=1"}, false},
        {L"bad-utf8", {"string text=\xC3\x28"}, false},
        {L"throw", {}, true},
    };
    ASSERT_EQ(3u, providers.size());
    stats_provider& misbehaving = *providers[2];
    // Setting the variable inside the loop changes the line count without restarting the host, so
    // the provider reads it on each call.
    for (const fault_case& c : cases) {
        // Labels any failure in this iteration with the fault setting being tried.
        SCOPED_TRACE(wide_to_utf8(c.setting));
        SetEnvironmentVariableW(L"VL_STATS_PROBE_FAULT", c.setting);
        ASSERT_EQ(1u, misbehaving.get_line_count());
        EXPECT_EQ("Misbehaves on purpose: " + wide_to_utf8(c.setting), misbehaving.get_line(0));
        recording_writer values;
        std::string thrown;
        // Only a std::exception is caught. Its message must match exactly in the throwing case,
        // and the message stays empty otherwise.
        try {
            misbehaving.collect(values);
        } catch (const std::exception& e) {
            thrown = e.what();
        }
        EXPECT_EQ(c.throws ? "stats probe: collect failed on purpose" : "", thrown);
        // Every case expects the "before" write first. In the throwing case it is the only write,
        // showing that writes made before the throw are kept.
        std::vector<std::string> expected = {"bool before=true"};
        expected.insert(expected.end(), c.writes.begin(), c.writes.end());
        EXPECT_EQ(expected, values.lines);
    }
}

// The reference host loading real component DLLs: records, client versions, and what
// it does with libraries that cannot run.
#include <gtest/gtest.h>

#include "frame/api/componentversion.h"
#include "test_support.h"

// Two DLLs are copied, yet the list has four lines: the host core and the shared library each
// report a record of their own, ahead of the components' records.
TEST(HostLoading, LoadsBothComponentsAndListsTheirRecords) {
    scratch_folder scratch;
    copy_components(scratch.sub(L"components"), {L"vel_upkeep.dll", L"vel_porter.dll"});
    host h(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
    h.start();

    // The loader counts only component DLLs it started, so vlhost.exe and shared.dll are not among
    // these two.
    ASSERT_EQ(2u, h.loader().components().size());
    EXPECT_EQ((std::vector<std::string>{
                  "Component: Vellora 1.0.0 (vlhost.exe)",
                  "Component: Shared helper library 1.0.0 (shared.dll)",
                  "Component: Send to Device 1.1.2 [Nov 28 2007 - 10:13:31] (vel_porter.dll)",
                  "Component: Tendwell 1 (vel_upkeep.dll)",
              }),
              h.component_list());

    // Client interface versions and about texts, as the components report them.
    for (const auto& c : h.loader().components())
        EXPECT_EQ(c->file_name == "vel_upkeep.dll" ? 76u : 72u, c->client->get_version()) << c->file_name;
    string_sink_std name, about;
    for (auto& record : h.registry().all_of<componentversion>()) {
        record->get_component_name(name);
        record->get_about_message(about);
        if (name.str() == "Tendwell") {
            // A find result of 0 means the about text starts with this exact text. The size check
            // then requires that exactly 20 characters follow the "1.1\n" line, which is the
            // length of "Mmm dd yyyy hh:mm:ss", so nothing else comes after the date.
            EXPECT_EQ(0u, about.str().find("Automatically notifies the user about available updates of installed "
                                           "components and Vellora itself.\nSee \"Preferences > Tools > "
                                           "Tendwell\".\nProtocol version: 1.1\n"));
            // Followed by the build date and time, "Mmm dd yyyy hh:mm:ss".
            EXPECT_EQ(about.str().size(), about.str().find("1.1\n") + 4 + 20);
        }
        if (name.str() == "Send to Device") {
            EXPECT_EQ(0u, about.str().find("Easily copy files to a portable device. "));
        }
    }
}

// Each library fails at a different stage: one lacks the export, one has a dependency that cannot
// load, and two fail during start, one by throwing and one by an access violation.
TEST(HostLoading, ReportsAndSkipsLibrariesThatCannotRun) {
    scratch_folder scratch;
    copy_components(scratch.sub(L"components"),
                    {L"not_a_component.dll", L"needs_absent.dll", L"vel_throws_at_start.dll",
                     L"vel_faults_at_start.dll", L"vel_probe.dll"});
    host h(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
    h.start();
    auto lines = h.console().lines();

    EXPECT_TRUE(has_line(lines, "Skipped not_a_component.dll: not a component (no vellora_get_interface export)"));
    EXPECT_TRUE(has_line_starting(lines, "Failed to load needs_absent.dll: "));
    EXPECT_TRUE(has_line(lines, "Failed to start vel_throws_at_start.dll: probe refuses to start"));
    // C0000005 is the Windows access-violation status, so a structured exception at start is
    // reported rather than ending the host.
    EXPECT_TRUE(has_line_starting(lines, "Failed to start vel_faults_at_start.dll: structured exception C0000005"));
    // Only the sound component runs, and its services are the only ones offered.
    ASSERT_EQ(1u, h.loader().components().size());
    EXPECT_EQ("vel_probe.dll", h.loader().components()[0]->file_name);
    EXPECT_TRUE(has_line(h.component_list(), "Component: Probe 0.1 (vel_probe.dll)"));
    // Three lines: the host core's record, the shared library's record and the probe's record, as
    // in the first test.
    EXPECT_EQ(3u, h.component_list().size());
}

TEST(HostLoading, RefusesARenamedUpdateNotifier) {
    // The notifier's file-name check expects exactly "vel_upkeep.dll".
    for (const wchar_t* renamed : {L"VEL_UPKEEP.DLL", L"vel_upkeep_old.dll"}) {
        // A fresh scratch folder and host for each name keep the two tries apart. A change of case
        // alone is refused just as a suffix is.
        scratch_folder scratch;
        copy_components(scratch.sub(L"components"), {std::wstring(L"vel_upkeep.dll=") + renamed});
        host h(test_host_options(scratch.sub(L"components"), scratch.sub(L"profile")));
        h.start();
        // A component that refuses its name is not kept as loaded.
        EXPECT_EQ(0u, h.loader().components().size());
        EXPECT_TRUE(has_line_starting(h.console().lines(), "Failed to start " + wide_to_utf8(renamed) +
                                                               ": the component expects another file name"));
    }
}

TEST(HostLoading, ProfilePathIsAFileUrlEndingWithASeparator) {
    scratch_folder scratch;
    host_options options = test_host_options(scratch.sub(L"components"), scratch.sub(L"profile"));
    options.portable = true;
    options.skip_startup = true;
    host h(options);
    h.start();
    EXPECT_EQ("file://" + wide_to_utf8(scratch.sub(L"profile")) + "\\", h.api().get_profile_path());
    EXPECT_TRUE(h.api().is_portable_mode_enabled());
    EXPECT_TRUE(h.api().is_skip_startup_enabled());
    EXPECT_TRUE(h.api().is_main_thread());
    // With no component DLLs copied, start still succeeds and reports the folder by its path.
    EXPECT_TRUE(has_line(h.console().lines(), "No components found in " + wide_to_utf8(scratch.sub(L"components"))));
}

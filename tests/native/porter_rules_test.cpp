// The rules of Send to Device that need no host: device-path lines, pipe lists,
// naming, the MP3 extension rule, the conversion question, the encoder's command line,
// the cover-art plan, the send time and the command catalogue's walk.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/contextmenu_item_simple.h"
#include "frame/service_impl.h"
#include "porter/command_catalogue.h"
#include "porter/conversion_question.h"
#include "porter/copy_outcome.h"
#include "porter/cover_art_plan.h"
#include "porter/destination_names.h"
#include "porter/device_paths.h"
#include "porter/encoder_command.h"
#include "porter/file_extension.h"
#include "porter/list_index_hook.h"
#include "porter/naming_rules.h"
#include "porter/pipe_list.h"
#include "porter/send_time.h"

namespace {

using strings = std::vector<std::string>;

// split_device_paths separates lines only at the CRLF pair. In every case here the line count is
// the number of separators plus one, so an empty setting gives one empty line and a trailing CRLF
// adds a final empty line.
TEST(DevicePaths, SplitKeepsEmptyLinesAndTheRemainder) {
    const struct {
        const char* setting;
        strings lines;
    } cases[] = {
        {"", {""}},
        {"Z:\\a", {"Z:\\a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"\r\nb", {"", "b"}},
        {"a\nb\rc", {"a\nb\rc"}},  // only the pair separates
        {"a\r\n\r\nb", {"a", "", "b"}},
    };
    // The setting is streamed into the failure message so a failing case names its input.
    for (const auto& c : cases) EXPECT_EQ(c.lines, split_device_paths(c.setting)) << c.setting;
}

// pipe_list_append writes each entry followed by '|', so an empty entry leaves "||". Splitting
// then yields one piece more than there were entries, the last one empty: three appends give four
// pieces.
TEST(PipeList, AppendSplitAndTheShellsDoubleNulForm) {
    std::string list;
    pipe_list_append(list, "C:\\a b\\1.flac");
    pipe_list_append(list, "");
    pipe_list_append(list, "D:\\2.mp3");
    EXPECT_EQ("C:\\a b\\1.flac||D:\\2.mp3|", list);
    EXPECT_EQ((strings{"C:\\a b\\1.flac", "", "D:\\2.mp3", ""}), pipe_list_split(list));
    EXPECT_EQ((strings{""}), pipe_list_split(""));

    // Every '|' becomes a NUL and two more NULs are appended, the double-NUL list form the shell
    // takes. So "a|b|" gives a, NUL, b, NUL, NUL, NUL (six units), and an empty list gives just
    // the two NULs.
    EXPECT_EQ(std::u16string(u"a\0b\0\0\0", 6), pipe_list_to_double_nul(u"a|b|"));
    // Nothing after an embedded NUL is touched.
    EXPECT_EQ(std::u16string(u"a\0b\0c|\0\0", 8), pipe_list_to_double_nul(std::u16string(u"a|b\0c|", 6)));
    EXPECT_EQ(std::u16string(u"\0\0", 2), pipe_list_to_double_nul(u""));
    // pipe_list_keep keeps entry i only when flag i is true, and entries past the end of the flags
    // are dropped. Keeping just the empty second entry leaves "|", and no flags leave an empty
    // list.
    EXPECT_EQ("C:\\a b\\1.flac|D:\\2.mp3|", pipe_list_keep(list, {true, false, true}));
    EXPECT_EQ("|", pipe_list_keep(list, {false, true}));
    EXPECT_EQ("", pipe_list_keep(list, {}));
}

// The suffix is added only when no '.' appears anywhere in the pattern, even inside a folder name
// such as "Music.old". An empty pattern gets the suffix alone.
TEST(Naming, ExtensionSuffixOnlyForPatternsWithoutAnyDot) {
    EXPECT_EQ("Z:\\Music\\%title%.$ext(%_path%)", pattern_with_extension("Z:\\Music\\%title%"));
    EXPECT_EQ("Z:\\Music.old\\%title%", pattern_with_extension("Z:\\Music.old\\%title%"));
    EXPECT_EQ("Z:\\Music\\%artist%\\%album%\\%title%.$ext(%_path%)",
              pattern_with_extension("Z:\\Music\\%artist%\\%album%\\%title%.$ext(%_path%)"));
    EXPECT_EQ(".$ext(%_path%)", pattern_with_extension(""));
}

// clean_destination turns these into '_': '"', '|', '*', '?', '/', '<', '>', bytes below 0x20, and
// a colon at byte 2 or later. The 0x7F byte and multi-byte UTF-8 pass unchanged.
TEST(Naming, CharacterRules) {
    const struct {
        const char* formatted;
        const char* cleaned;
    } cases[] = {
        {"Z:\\Music\\AC/DC\\AC/DC: Live?.flac", "Z:\\Music\\AC_DC\\AC_DC_ Live_.flac"},
        {"Z:\\x:y", "Z:\\x_y"},
        {":ab:c", ":ab_c"},  // bytes 0 and 1 keep a colon
        {"a:", "a:"},
        {"Z:\\a\"b|c*d.mp3", "Z:\\a_b_c_d.mp3"},
        {"Z:\\....", "Z:\\___."},
        {"Z:\\......", "Z:\\______"},
        {"Z:\\a..b", "Z:\\a..b"},
        {"Z:\\x\\...\\y", "Z:\\x\\___\\y"},
        // The shell stops a batch at a name holding these (measured under Wine).
        {"Z:\\<a>\tb\x01\x1f\x7f.mp3", "Z:\\_a__b__\x7f.mp3"},
        {"Z:\\caf\xC3\xA9 \xE2\x80\x94.mp3", "Z:\\caf\xC3\xA9 \xE2\x80\x94.mp3"},  // UTF-8 passes
        {"", ""},
    };
    // Each run of three dots becomes "___". So four dots give "___." and six give six underscores,
    // while "a..b" keeps its two dots.
    for (const auto& c : cases) EXPECT_EQ(c.cleaned, clean_destination(c.formatted)) << c.formatted;
}

// No formatted name climbs out of the folders its pattern names: segments of dots and
// blanks become underscores, whatever else the name holds stays.
TEST(Naming, DotSegmentsCannotClimb) {
    // A segment is the whole text between separators. It is rewritten only when it holds nothing
    // but dots and blanks, with at least one dot, so "a.", ".b" and "..c" keep their dots. A root
    // with nothing after its separator is left as it is, and the rule also covers segments after a
    // UNC share.
    const struct {
        const char* formatted;
        const char* cleaned;
    } cases[] = {
        {"Z:\\Music\\..\\B\\T.mp3", "Z:\\Music\\__\\B\\T.mp3"},
        {"Z:\\Music\\.\\T.mp3", "Z:\\Music\\_\\T.mp3"},
        {"Z:\\Music\\. .\\T.mp3", "Z:\\Music\\___\\T.mp3"},
        {"Z:\\Music\\.. \\T.mp3", "Z:\\Music\\___\\T.mp3"},
        {"Z:\\Music\\ ..\\T.mp3", "Z:\\Music\\___\\T.mp3"},
        {"Z:\\Music\\....\\T.mp3", "Z:\\Music\\___.\\T.mp3"},  // "..." went first: no dot segment left
        {"Z:\\Music\\..\\..\\..\\Users\\Public\\T.mp3", "Z:\\Music\\__\\__\\__\\Users\\Public\\T.mp3"},
        {"Z:\\Music\\A\\..", "Z:\\Music\\A\\__"},
        {"..\\x.mp3", "__\\x.mp3"},
        {"Z:\\Music\\   \\T.mp3", "Z:\\Music\\   \\T.mp3"},  // blanks only: no dot, unchanged
        {"Z:\\Music\\a.\\.b\\..c\\T..mp3", "Z:\\Music\\a.\\.b\\..c\\T..mp3"},
        {"Z:\\Music\\\\T.mp3", "Z:\\Music\\\\T.mp3"},  // an empty segment stays
        {"Z:\\", "Z:\\"},
        {"Z:\\..", "Z:\\__"},
        {"\\\\server\\share\\..\\T.mp3", "\\\\server\\share\\__\\T.mp3"},
        {"\\\\server\\share\\", "\\\\server\\share\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.cleaned, clean_destination(c.formatted)) << c.formatted;
}

// A segment that Windows opens as a device gets "_" after its base name; the root of the
// path (drive, UNC server and share) is the user's choice and stays.
TEST(Naming, ReservedDeviceNamesGetAnUnderscore) {
    // The base name is the text up to the first dot, and trailing blanks are ignored when it is
    // compared. The match ignores letter case, and "_" goes right after the base, blanks included,
    // so "NUL  " becomes "NUL  _". In "\\CON\AUX\NUL.mp3", CON and AUX are the server and share,
    // so only NUL changes.
    const struct {
        const char* formatted;
        const char* cleaned;
    } cases[] = {
        {"Z:\\Music\\NUL.mp3", "Z:\\Music\\NUL_.mp3"},
        {"Z:\\Music\\com1.txt", "Z:\\Music\\com1_.txt"},
        {"Z:\\Music\\Con\\Aux\\prn.flac", "Z:\\Music\\Con_\\Aux_\\prn_.flac"},
        {"Z:\\Music\\LPT9", "Z:\\Music\\LPT9_"},
        {"Z:\\Music\\nul.tar.gz", "Z:\\Music\\nul_.tar.gz"},  // the base ends at the first dot
        {"Z:\\Music\\NUL .mp3", "Z:\\Music\\NUL _.mp3"},      // Windows drops the blank: still NUL
        {"Z:\\Music\\NUL  ", "Z:\\Music\\NUL  _"},
        {"Z:\\Music\\NUL..mp3", "Z:\\Music\\NUL_..mp3"},
        {"Z:\\Music\\COM\xC2\xB9.mp3", "Z:\\Music\\COM\xC2\xB9_.mp3"},  // superscript one
        // Not devices: other names, numbers and places.
        {"Z:\\Music\\NULL.mp3", "Z:\\Music\\NULL.mp3"},
        {"Z:\\Music\\COM0.mp3", "Z:\\Music\\COM0.mp3"},
        {"Z:\\Music\\COM10.mp3", "Z:\\Music\\COM10.mp3"},
        {"Z:\\Music\\LPT.mp3", "Z:\\Music\\LPT.mp3"},
        {"Z:\\Music\\ NUL.mp3", "Z:\\Music\\ NUL.mp3"},  // a leading blank is kept by Windows
        {"Z:\\Music\\My NUL.mp3", "Z:\\Music\\My NUL.mp3"},
        {"Z:\\Music\\mp3.NUL", "Z:\\Music\\mp3.NUL"},
        {"\\\\CON\\AUX\\NUL.mp3", "\\\\CON\\AUX\\NUL_.mp3"},
        {"NUL.mp3", "NUL_.mp3"},  // not absolute: the run refuses it, but the rule holds
    };
    for (const auto& c : cases) EXPECT_EQ(c.cleaned, clean_destination(c.formatted)) << c.formatted;
}

// The root length includes the trailing backslash, and 0 means the path is not absolute. "Z:\" is
// 3, and "\\server\share\" is 2 + 6 + 1 + 5 + 1 = 15. A drive needs a letter followed by ":\", and
// a UNC root needs a non-empty server, a non-empty share and the backslash after the share.
TEST(Naming, AbsoluteRoots) {
    const struct {
        const char* path;
        size_t root;
    } cases[] = {
        {"Z:\\Music\\T.mp3", 3},
        {"c:\\", 3},
        {"\\\\server\\share\\T.mp3", 15},
        {"\\\\server\\share\\", 15},
        {"", 0},
        {".wav", 0},
        {"Music\\T.mp3", 0},
        {"Z:T.mp3", 0},
        {"Z:", 0},
        {"\\Music\\T.mp3", 0},
        {"1:\\T.mp3", 0},
        {"\\\\server\\share", 0},
        {"\\\\server", 0},
        {"\\\\\\share\\T.mp3", 0},
        {"\\\\server\\\\T.mp3", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.root, absolute_root_length(c.path)) << c.path;
}

// Collects what the hook writes and checks that every write carries the unknown input type.
class text_out final : public titleformat_text_out {
public:
    void write(const guid& input_type, const char* text, size_t length) override {
        EXPECT_EQ(titleformat_inputtypes::unknown, input_type);
        written.append(text, length);
    }
    std::string written;
};

// After set_position(7) the hook writes "7" for list_index. The name is matched by bytes, with
// letter case, up to the given length. On a miss the return value and found both stay false and
// nothing is written.
TEST(Naming, ListIndexHookAnswersOnlyItsExactField) {
    list_index_hook hook;
    hook.set_position(7);
    const struct {
        std::string name;
        bool found;
    } cases[] = {
        {"list_index", true},  {std::string("list_index\0zz", 13), true},  // a NUL ends the name
        {"list_inde", false},  {"list_indexx", false},
        {"List_index", false}, {"LIST_INDEX", false},
        {"", false},
    };
    for (const auto& c : cases) {
        text_out out;
        bool found = false;
        EXPECT_EQ(c.found, hook.process_field(&out, c.name.data(), c.name.size(), found)) << c.name;
        EXPECT_EQ(c.found, found) << c.name;
        EXPECT_EQ(c.found ? "7" : "", out.written) << c.name;
    }
    text_out out;
    bool found = false;
    // The same name asked as a function is not claimed, so list_index works only as a field.
    EXPECT_FALSE(hook.process_function(&out, "list_index", 10, nullptr, found));
    EXPECT_FALSE(found);
}

// A stand-in for the host's formatter, enough to show what the run does around it:
// %name% fields from the track's tags, asking the hook first, and $ext(%_path%).
class fake_script : public titleformat_object {
public:
    // Holds only the pattern text, which fake_track reads back when formatting.
    explicit fake_script(std::string pattern) : pattern(std::move(pattern)) {}
    std::string pattern;
};

// Records every pattern it is asked to compile and fails any pattern holding "$bad", leaving out
// unset.
class fake_compiler : public titleformat_compiler {
public:
    bool compile(service_ptr_t<titleformat_object>& out, const char* pattern) override {
        compiled.push_back(pattern);
        if (std::string(pattern).find("$bad") != std::string::npos) return false;
        out = service_new<titleformat_object, fake_script>(pattern);
        return true;
    }
    // Reference counts stay fixed at 1 because the compiler lives on the test's stack, so no
    // release can free it.
    int service_release() noexcept override { return 1; }
    int service_add_ref() noexcept override { return 1; }
    bool service_query(service_base*&, const guid&) override { return false; }
    strings compiled;
};

// Formats by walking the pattern. ".$ext(%_path%)" becomes "." plus location_extension of the
// track's path, each %name% goes to the hook first and then to the tag, and every other character
// is copied.
class fake_track : public metadb_handle {
public:
    fake_track(std::string path, std::map<std::string, std::string> tags)
        : path(std::move(path)), tags(std::move(tags)) {}
    const char* get_path() override { return path.c_str(); }
    uint32_t get_subsong_index() override { return 0; }
    bool get_info(file_info&) override { return false; }
    void format_title(titleformat_hook* hook, string_sink& out, const service_ptr_t<titleformat_object>& script,
                      titleformat_text_filter*) override {
        // The cast holds because every script here comes from fake_compiler.
        std::string p = static_cast<fake_script*>(script.get_ptr())->pattern, text;
        for (size_t i = 0; i < p.size();) {
            // The suffix is matched before the '%' branch so that its %_path% is not read as a
            // field.
            if (p.compare(i, 14, ".$ext(%_path%)") == 0) {
                text += "." + location_extension(path);
                i += 14;
            } else if (p[i] == '%') {
                size_t end = p.find('%', i + 1);
                std::string name = p.substr(i + 1, end - i - 1);
                text_out field;
                bool found = false;
                // A tag missing from the map reads as an empty string, so an unknown field formats
                // as empty text.
                if (!hook || !hook->process_field(&field, name.data(), name.size(), found)) field.written = tags[name];
                text += field.written;
                i = end + 1;
            } else {
                text += p[i++];
            }
        }
        out.set_string(text);
    }
    std::string path;
    std::map<std::string, std::string> tags;
};

struct track_list {
    track_list(std::initializer_list<fake_track*> tracks) {
        for (fake_track* t : tracks) list.add_item(t);
    }
    metadb_handle_list_impl list;
};

// Track b shows the cleaning order. Its title "...." plus ".MP3" forms five dots, and the first
// three become "___", leaving "___..MP3". Track a's "AC/DC" and "Live?" lose their '/' and '?'.
TEST(Naming, DestinationListFormatsEachTrackCleansAndNumbers) {
    auto a = service_new<metadb_handle, fake_track>(
        "C:\\in\\a.flac", std::map<std::string, std::string>{{"artist", "AC/DC"}, {"title", "Live?"}});
    auto b = service_new<metadb_handle, fake_track>(
        "C:\\in\\b.MP3", std::map<std::string, std::string>{{"artist", "B"}, {"title", "...."}});
    metadb_handle_list_impl tracks;
    tracks.add_item(a.get_ptr());
    tracks.add_item(b.get_ptr());

    fake_compiler compiler;
    EXPECT_EQ("Z:\\Music\\AC_DC\\Live_.flac|Z:\\Music\\B\\___..MP3|",
              build_destination_list("Z:\\Music\\%artist%\\%title%.$ext(%_path%)", tracks, compiler));
    // Compiled anew for every track.
    EXPECT_EQ(2u, compiler.compiled.size());

    // %list_index% is filled through the hook with the track's 1-based position. The pattern has
    // no dot, so the extension suffix is added.
    EXPECT_EQ("Z:\\1 Live_.flac|Z:\\2 ___..MP3|", build_destination_list("Z:\\%list_index% %title%", tracks, compiler));
    // "Music.old" holds a dot, so no extension is added, and the title "...." becomes "___.".
    EXPECT_EQ("Z:\\Music.old\\Live_|Z:\\Music.old\\___.|",
              build_destination_list("Z:\\Music.old\\%title%", tracks, compiler));
    // A failed compile still yields one entry per track, each empty, so two tracks give "||".
    EXPECT_EQ("||", build_destination_list("Z:\\$bad(%title%)", tracks, compiler));
    metadb_handle_list_impl none;
    // No tracks give an empty list, not a lone separator.
    EXPECT_EQ("", build_destination_list("Z:\\%title%", none, compiler));
}

// The extension is the text after the last dot of the last component, cut at the first '?' after
// that dot. So "a.ogg?x=1" gives "ogg" but "a?x.y" gives "y". An extension of 32 bytes or more is
// returned as empty.
TEST(Mp3Rule, LocationExtension) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"file://C:\\Music\\x.mp3", "mp3"},
        {"file://C:\\Music\\x.MP3", "MP3"},
        {"C:\\Music\\x.flac", "flac"},
        {"C:\\Music.d\\x", ""},  // the last component has no dot
        {"C:\\Music\\x.", ""},
        {"http://host/a.ogg?x=1", "ogg"},
        {"http://host/a.ogg?x=1?y", "ogg"},
        {"http://host/a?x.y", "y"},
        {"archive.zip|inner.wav", "wav"},
        {"C:x.ape", "ape"},
        {"C:\\x.0123456789012345678901234567890", "0123456789012345678901234567890"},  // 31 bytes
        {"C:\\x.01234567890123456789012345678901", ""},                                // 32 bytes
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.extension, location_extension(c.path)) << c.path;
}

// Up to nine paths, each one is listed on its own line. From ten on, only the count is given.
TEST(ConversionQuestion, ListingFormUpToNineCountingFormFromTen) {
    strings nine, ten;
    std::string listed;
    for (int i = 1; i <= 10; ++i) {
        std::string path = "file://C:\\m\\" + std::to_string(i) + ".flac";
        if (i <= 9) {
            nine.push_back(path);
            listed += path + "\n";
        }
        ten.push_back(path);
    }
    EXPECT_EQ("The following files appear to not be mp3 filess.  Would you like to convert them to mp3?\n\n" + listed,
              conversion_question(nine));
    EXPECT_EQ(
        "The list contains 10 files that appear to not be mp3 filess.  Would you like to convert them to mp3?\n\n",
        conversion_question(ten));
}

// The configured command is kept as it is and followed by the byte order, raw input, rate, "-m m"
// for one channel, and the quoted source and target. The long folder checks that the line has no
// length cap.
TEST(EncoderCommand, TrueByteOrderRateMonoAndWholePaths) {
    const std::string configured = "\"c:\\program files\\Vellora\\lame.exe\" --vbr-new -V 5";
    EXPECT_EQ(configured + " --little-endian -r -s 44100 \"C:\\t\\SDV1.tmp\" \"C:\\t\\SDV1.tmp.mp3\"",
              encoder_command_line(configured, {44100, 2, false}, "C:\\t\\SDV1.tmp", "C:\\t\\SDV1.tmp.mp3"));
    EXPECT_EQ(configured + " --little-endian -r -s 22050 -m m \"a\" \"a.mp3\"",
              encoder_command_line(configured, {22050, 1, false}, "a", "a.mp3"));
    // A long temporary folder: nothing is cut.
    const std::string folder = "C:\\" + std::string(300, 'x') + "\\SDV2.tmp";
    std::string line = encoder_command_line(configured, {48000, 2, false}, folder, folder + ".mp3");
    EXPECT_GT(line.size(), 600u);
    EXPECT_EQ("\"" + folder + ".mp3\"", line.substr(line.size() - folder.size() - 6));
}

// Only one or two channels with the third field false are accepted, and zero channels are refused
// too.
TEST(EncoderCommand, OnlyOneOrTwoChannelsOfOneFormatAreFedAsRawPcm) {
    EXPECT_TRUE(encoder_accepts({44100, 1, false}));
    EXPECT_TRUE(encoder_accepts({44100, 2, false}));
    EXPECT_FALSE(encoder_accepts({44100, 6, false}));
    EXPECT_FALSE(encoder_accepts({44100, 2, true}));
    EXPECT_FALSE(encoder_accepts({0, 0, false}));
}

// The first track sent to a destination folder decides that folder's cover. Folders are compared
// with letter case. exists is asked for the cover in that track's source folder: if it is there, a
// copy is planned, and if not, the folder gets none. Later tracks for the same folder are never
// asked, as the four calls in asked show.
TEST(CoverArt, FirstTrackDecidesEachDestinationFolder) {
    std::vector<std::string> asked;
    auto exists = [&](const std::string& path) {
        asked.push_back(path);
        // Reports every cover as present except those under C:\nocover\.
        return path.rfind("C:\\nocover\\", 0) != 0;
    };
    std::string destinations, sources;
    const char* tracks[][2] = {
        {"Z:\\A\\1.mp3", "C:\\album1\\1.flac"},   // folder A: album1's cover
        {"Z:\\A\\2.mp3", "C:\\album2\\2.flac"},   // A again: already decided
        {"Z:\\B\\1.mp3", "C:\\nocover\\1.flac"},  // B decided without a cover...
        {"Z:\\B\\2.mp3", "C:\\album3\\2.flac"},   // ...so none from here either
        {"Z:\\a\\3.mp3", "C:\\album4\\3.flac"},   // letter case: another folder
        {"nofolder.mp3", "nofolder.flac"},
    };
    for (auto& t : tracks) {
        pipe_list_append(destinations, t[0]);
        pipe_list_append(sources, t[1]);
    }
    cover_copies copies = plan_cover_copies(destinations, sources, "cover.jpg", exists);
    EXPECT_EQ("Z:\\A\\cover.jpg|Z:\\a\\cover.jpg|cover.jpg|", copies.destinations);
    EXPECT_EQ("C:\\album1\\cover.jpg|C:\\album4\\cover.jpg|cover.jpg|", copies.sources);
    EXPECT_EQ((strings{"C:\\album1\\cover.jpg", "C:\\nocover\\cover.jpg", "C:\\album4\\cover.jpg", "cover.jpg"}),
              asked);

    // Empty destination and source lists give an empty plan.
    EXPECT_TRUE(plan_cover_copies("", "", "cover.jpg", exists).empty());
}

// What a copy that the shell did not complete made, destination by destination.
TEST(CopyOutcome, OnlyCompleteFilesWrittenByTheCopyCount) {
    // As the cases show, a shell-completed copy counts as copied without looking at the files.
    // Otherwise a destination is copied only when, after the copy, it has the source's size and
    // differs from its state before. A new file of another size is partial, but an existing file
    // left at another size is not_copied.
    const file_state none;
    const file_state source{true, 1000, 50, 50};
    const file_state old_file{true, 1000, 10, 10};
    const file_state old_other_size{true, 700, 10, 10};
    const file_state new_complete{true, 1000, 50, 90};
    const file_state new_short{true, 400, 90, 90};
    const file_state rewritten_same_times{true, 1000, 10, 90};  // the data or attributes changed
    const struct {
        const char* what;
        bool shell_completed;
        file_state source, before, after;
        copy_outcome outcome;
    } cases[] = {
        {"the shell completed", true, source, none, none, copy_outcome::copied},
        {"new and complete", false, source, none, new_complete, copy_outcome::copied},
        {"new and cut short", false, source, none, new_short, copy_outcome::partial},
        {"nothing made", false, source, none, none, copy_outcome::not_copied},
        {"old file kept", false, source, old_file, old_file, copy_outcome::not_copied},
        {"old file replaced", false, source, old_other_size, new_complete, copy_outcome::copied},
        {"old file of the same size replaced", false, source, old_file, rewritten_same_times, copy_outcome::copied},
        {"old file cut short while replaced", false, source, old_file, new_short, copy_outcome::not_copied},
        {"source gone, nothing made", false, none, none, none, copy_outcome::not_copied},
        {"source gone, a file appeared", false, none, none, new_short, copy_outcome::partial},
    };
    // The case's text names it in any failure message.
    for (const auto& c : cases)
        EXPECT_EQ(c.outcome, judge_copy(c.shell_completed, c.source, c.before, c.after)) << c.what;
}

// Month, day, hour, minute and second are zero-padded to two digits.
TEST(SendTime, Format) {
    EXPECT_EQ("2007-11-28 10:13:31", send_time_text(2007, 11, 28, 10, 13, 31));
    EXPECT_EQ("2026-01-02 03:04:05", send_time_text(2026, 1, 2, 3, 4, 5));
}

// A command set for the catalogue: a plain command, and a popup with sub-commands.
class plain_commands : public contextmenu_item_simple {
public:
    // Item 0 is "One" under "Tools", and item 1 is "Two" with an empty path, so the catalogue
    // lists it at top level.
    unsigned get_num_items() override { return 2; }
    guid get_item_guid(unsigned index) override { return index == 0 ? kFirst : kSecond; }
    void get_item_name(unsigned index, string_sink& out) override { out.set_string(index == 0 ? "One" : "Two"); }
    void get_item_default_path(unsigned index, string_sink& out) override { out.set_string(index == 0 ? "Tools" : ""); }
    bool get_item_description(unsigned, string_sink&) override { return false; }
    unsigned get_item_code(unsigned) override { return 0; }
    bool item_is_mappable_shortcut(unsigned) override { return true; }
    // Records the index that the simple base class dispatched to.
    void context_command(unsigned index, const metadb_handle_list&, const guid&) override { runs.push_back(index); }
    int service_release() noexcept override { return 1; }
    int service_add_ref() noexcept override { return 1; }
    // A stack-owned object with fixed reference counts, wrapped below in service pointers that
    // never free it.
    bool service_query(service_base*&, const guid&) override { return false; }

    static constexpr guid kFirst = guid::parse("{11111111-0000-0000-0000-000000000001}");
    static constexpr guid kSecond = guid::parse("{11111111-0000-0000-0000-000000000002}");
    std::vector<unsigned> runs;
};

// One node of a fixed menu tree that fixed_node serves.
struct node_fields {
    contextmenu_item_node::t_type type;
    const char* name;
    unsigned flags;
    guid id;
    std::vector<node_fields> children;
};

class fixed_node : public contextmenu_item_node {
public:
    explicit fixed_node(node_fields s) : fields(std::move(s)) {}
    t_type get_type() override { return fields.type; }
    bool get_display_data(string_sink& name, unsigned& flags, const metadb_handle_list&, const guid&) override {
        name.set_string(fields.name);
        flags = fields.flags;
        return true;
    }
    // The count is one more than the children held, and the extra index yields null, so the
    // catalogue walk meets a null child it has to pass over.
    size_t get_children_count() override { return fields.children.size() + 1; }
    service_ptr_t<contextmenu_item_node> get_child(size_t index) override {
        if (index >= fields.children.size()) return nullptr;  // a child that is not there
        return service_new<contextmenu_item_node, fixed_node>(fields.children[index]);
    }
    guid get_guid() override { return fields.id; }
    void execute(const metadb_handle_list&, const guid&) override {}
    bool get_description(string_sink&) override { return false; }
    bool is_mappable_shortcut() override { return false; }
    node_fields fields;
};

// Item 0 is the "Convert" tree, item 1 is an empty greyed popup, and item 2 instantiates to
// nothing. Item 0 has an empty default path and the others have "Top".
class popup_commands : public plain_commands {
public:
    unsigned get_num_items() override { return 3; }
    guid get_item_guid(unsigned index) override { return index == 0 ? kFirst : kSecond; }
    void get_item_default_path(unsigned index, string_sink& out) override { out.set_string(index == 0 ? "" : "Top"); }
    service_ptr_t<contextmenu_item_node> instantiate_item(unsigned index, const metadb_handle_list&,
                                                          const guid&) override {
        if (index == 2) return nullptr;  // offers nothing for this selection
        return service_new<contextmenu_item_node, fixed_node>(index == 0 ? root : grey);
    }
    static constexpr guid kSub1 = guid::parse("{22222222-0000-0000-0000-000000000001}");
    static constexpr guid kSub2 = guid::parse("{22222222-0000-0000-0000-000000000002}");
    // Only Fast and More/Deep reach the catalogue. The disabled command, the separator and the
    // disabled popup with its child are left out, while the root's checked flag does not hide it.
    node_fields root{contextmenu_item_node::type_popup,
                     "Convert",
                     contextmenu_flags::checked,
                     {},
                     {{contextmenu_item_node::type_command, "Fast", 0, kSub1, {}},
                      {contextmenu_item_node::type_command, "Greyed", contextmenu_flags::disabled, kSub2, {}},
                      {contextmenu_item_node::type_separator, "", 0, {}, {}},
                      {contextmenu_item_node::type_popup,
                       "More",
                       0,
                       {},
                       {{contextmenu_item_node::type_command, "Deep", 0, kSub2, {}}}},
                      {contextmenu_item_node::type_popup,
                       "Off",
                       contextmenu_flags::disabled,
                       {},
                       {{contextmenu_item_node::type_command, "Hidden", 0, kSub1, {}}}}}};
    // A grayed popup with no children: neither it nor its "Top" path shows in the catalogue.
    node_fields grey{contextmenu_item_node::type_popup, "Grey", contextmenu_flags::grayed, {}, {}};
};

// Entries come in item order, with paths joined by '/' from the default path and the node names.
// command is the item's GUID, and subcommand is the node's GUID or empty for a plain command.
TEST(CommandCatalogue, WalksCommandsAndPopupsByTheirDisplayFlags) {
    plain_commands plain;
    popup_commands popups;
    std::vector<service_ptr_t<contextmenu_item>> items{service_ptr_t<contextmenu_item>(&plain),
                                                       service_ptr_t<contextmenu_item>(&popups)};
    auto track = service_new<metadb_handle, fake_track>("C:\\x.mp3", std::map<std::string, std::string>{});
    metadb_handle_list_impl sample;
    // The one-track sample is the selection each item is instantiated with.
    sample.add_item(track.get_ptr());

    std::vector<catalogue_entry> entries = build_command_catalogue(items, sample);
    const struct {
        const char* path;
        guid command;
        guid subcommand;
    } expected[] = {
        {"Tools/One", plain_commands::kFirst, {}},
        {"Two", plain_commands::kSecond, {}},
        {"Convert/Fast", plain_commands::kFirst, popup_commands::kSub1},
        {"Convert/More/Deep", plain_commands::kFirst, popup_commands::kSub2},
    };
    ASSERT_EQ(std::size(expected), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(expected[i].path, entries[i].display_path) << i;
        EXPECT_EQ(expected[i].command, entries[i].command) << i;
        EXPECT_EQ(expected[i].subcommand, entries[i].subcommand) << i;
    }
}

// item_get_display_data refuses an empty selection. The node it makes is a childless command with
// an empty GUID that forwards name and execution to the item. item_execute_simple runs only with
// an empty sub-command GUID, hence runs {1, 0}.
TEST(ContextMenuSimple, NodeForwardsAndSubcommandsDoNothing) {
    plain_commands plain;
    metadb_handle_list_impl empty, one;
    auto track = service_new<metadb_handle, fake_track>("C:\\x.mp3", std::map<std::string, std::string>{});
    one.add_item(track.get_ptr());

    string_sink_std text;
    // Starting at 99 shows that the call really wrote 0.
    unsigned flags = 99;
    EXPECT_FALSE(plain.item_get_display_data(1, empty, text, flags, guid{}));
    EXPECT_TRUE(plain.item_get_display_data(1, one, text, flags, guid{}));
    EXPECT_EQ("Two", text.str());
    EXPECT_EQ(0u, flags);

    service_ptr_t<contextmenu_item_node> node = plain.instantiate_item(1, one, guid{});
    ASSERT_TRUE(node);
    EXPECT_EQ(contextmenu_item_node::type_command, node->get_type());
    EXPECT_EQ(0u, node->get_children_count());
    EXPECT_EQ(guid{}, node->get_guid());
    EXPECT_TRUE(node.query<contextmenu_item_node>());
    string_sink_std name;
    EXPECT_TRUE(node->get_display_data(name, flags, one, guid{}));
    EXPECT_EQ("Two", name.str());
    node->execute(one, guid{});
    plain.item_execute_simple(0, plain_commands::kSecond, one, guid{});  // a sub-command: nothing
    plain.item_execute_simple(0, guid{}, one, guid{});
    EXPECT_EQ((std::vector<unsigned>{1, 0}), plain.runs);
}

}  // namespace

// The host's title-formatting language: what patterns give for a tagged track, which
// patterns do not compile, and how a hook and a text filter take part.
#include <gtest/gtest.h>

#include <cstring>

#include "file_info_fields.h"
#include "frame/file_info_impl.h"
#include "titleformat_format.h"

namespace {

constexpr const char* kPath = "C:\\Music\\Artist\\Song.flac";

class tagged_track {
public:
    tagged_track() {
        info.meta_add_value("Artist", "A");
        info.meta_add_value("ALBUM", "B");
        info.meta_add_value("title", "T");
        info.meta_add_value("tracknumber", "3/12");
        info.meta_add_value("genre", "Rock");
        info.meta_add_value("genre", "Pop");
        info.meta_add_value("comment", "");
    }
    file_info_impl info;
};

// Compiles and formats, failing the test when the pattern does not compile.
std::string formatted(const std::string& pattern, titleformat_hook* hook = nullptr,
                      titleformat_text_filter* filter = nullptr, const char* path = kPath) {
    titleformat::compile_result compiled = titleformat::compile(pattern);
    EXPECT_TRUE(compiled.compiled) << pattern << ": " << compiled.error;
    if (!compiled.compiled) return "<not compiled>";
    tagged_track track;
    titleformat::file_info_fields fields(track.info, path);
    std::string out = "old text";
    titleformat::format(*compiled.compiled, fields, hook, filter, out);
    return out;
}

struct format_case {
    const char* pattern;
    const char* expected;
};

TEST(Titleformat, PatternsGiveTheirTexts) {
    const format_case cases[] = {
        {"", ""},
        {"plain text, with a comma", "plain text, with a comma"},
        {"%artist% - %title%", "A - T"},
        {"%ARTIST%/%Album%/%tItLe%", "A/B/T"},
        {"%missing%", ""},
        {"%genre%", "Rock, Pop"},
        {"%_path%", kPath},
        {"%_PATH%", kPath},
        {"Z:\\Music\\%artist%\\%album%\\%title%.$ext(%_path%)", "Z:\\Music\\A\\B\\T.flac"},
        {"$ext(C:\\dir.d\\file)", ""},
        {"$ext(/x.y/z)", ""},
        {"$ext(a.tar.gz)", "gz"},
        {"$ext(name.)", ""},
        {"$ext(file://C:\\x\\y.MP3)", "MP3"},
        {"$EXT(a.b)", "b"},
        {"$num(7,3)", "007"},
        {"$num(%tracknumber%,2)", "03"},
        {"$num(%tracknumber%, 2)", "03"},
        {"$num(123,2)", "123"},
        {"$num(0042,0)", "42"},
        {"$num(abc,2)", "00"},
        {"$num(-4,3)", "-004"},
        {"$num(-0,2)", "00"},
        {"$num(99999999999999999999999,1)", "99999999999999999999999"},
        {"$num(1,1000000000000000000000)", "00000000000000000000000000000001"},
        {"$if2(%album%,Unknown)", "B"},
        {"$if2(%missing%,Unknown)", "Unknown"},
        {"$if2(%comment%,empty)", "empty"},
        {"$if2(%missing% x,y)", "y"},
        {"$if2($if2(%x%,%y%),%title%)", "T"},
        {"'%'", "%"},
        {"'$(),[]'", "$(),[]"},
        {"it''s", "it's"},
        {"'it''s'", "it's"},
        {"''", "'"},
        {"$if2(%missing%,'a,b')", "a,b"},
        {"[%artist% - ]%title%", "A - T"},
        {"[%missing% - ]%title%", "T"},
        {"[literal only]", ""},
        {"[[%missing%]%artist%]", "A"},
        {"%title%.$ext(%_path%)", "T.flac"},
    };
    for (const format_case& c : cases) EXPECT_EQ(formatted(c.pattern), c.expected) << c.pattern;
}

TEST(Titleformat, InvalidPatternsDoNotCompile) {
    const char* cases[] = {
        "%title",  "%%",      "abc%", "$foo(x)", "$ext",     "$ext(a",      "$ext(a))",  ")",      "(",
        "a(b)",    "[abc",    "abc]", "[a)]",    "$if2(a])", "'abc",        "a'''",      "$ext()", "$ext(a,b)",
        "$num(1)", "$if2(a)", "$",    "$(x)",    "$ e(x)",   "$num(1,2,3)", "$ext(a)b)",
    };
    for (const char* pattern : cases) {
        titleformat::compile_result compiled = titleformat::compile(pattern);
        EXPECT_FALSE(compiled.compiled) << pattern;
        EXPECT_NE(compiled.error.find("at byte"), std::string::npos) << pattern << ": " << compiled.error;
    }
}

TEST(Titleformat, NestingIsBounded) {
    std::string deepest, too_deep;
    for (size_t i = 0; i < titleformat::max_nesting; ++i) deepest = "[" + deepest + "]";
    too_deep = "$if2(" + deepest + ",x)";
    EXPECT_TRUE(titleformat::compile(deepest).compiled);
    EXPECT_FALSE(titleformat::compile(too_deep).compiled);
    // Far beyond the bound the compiler still answers, without exhausting the stack.
    EXPECT_FALSE(titleformat::compile(std::string(100000, '[')).compiled);
}

// A hook that answers the field "list_index" (exact bytes) and the function "ext".
class test_hook final : public titleformat_hook {
public:
    bool process_field(titleformat_text_out* out, const char* name, size_t length, bool& found) override {
        fields_asked.emplace_back(name, length);
        if (std::string(name, length) == "list_index") {
            out->write(titleformat_inputtypes::unknown, "7", 1);
            found = true;
            return true;
        }
        if (std::string(name, length) == "silent") {
            found = false;
            return true;
        }
        return false;
    }
    bool process_function(titleformat_text_out* out, const char* name, size_t length,
                          titleformat_hook_function_params* params, bool& found) override {
        if (std::string(name, length) != "ext") return false;
        std::string joined = "ext:";
        for (size_t i = 0; i < params->get_param_count(); ++i) {
            const char* text = nullptr;
            size_t text_length = 0;
            params->get_param(i, text, text_length);
            joined.append(text, text_length);
        }
        out->write(titleformat_inputtypes::unknown, joined.data(), joined.size());
        found = true;
        return true;
    }
    std::vector<std::string> fields_asked;
};

TEST(Titleformat, TheHookIsAskedFirstWithTheNameAsWritten) {
    const format_case cases[] = {
        {"%list_index%. %title%", "7. T"},
        {"%LIST_INDEX%", ""},  // not the hook's: a track field, which the track lacks
        {"$num(%list_index%,3)", "007"},
        {"[%list_index% ]%title%", "7 T"},
        {"$if2(%silent%,none)", "none"},
        {"$ext(%_path%)", "ext:C:\\Music\\Artist\\Song.flac"},
        {"$EXT(x.y)", "y"},  // the hook's function is "ext" exactly
    };
    for (const format_case& c : cases) {
        test_hook hook;
        EXPECT_EQ(formatted(c.pattern, &hook), c.expected) << c.pattern;
    }
    test_hook hook;
    formatted("%Artist%%_path%", &hook);
    EXPECT_EQ(hook.fields_asked, (std::vector<std::string>{"Artist", "_path"}));
}

// Replaces '/' in what it is given, as a file-name filter would, and counts calls.
class slash_filter final : public titleformat_text_filter {
public:
    void write(const guid& type, string_sink& out, const char* text, size_t length) override {
        EXPECT_EQ(type, titleformat_inputtypes::unknown);
        std::string piece(text, length);
        for (char& c : piece)
            if (c == '/') c = '_';
        out.add_string(piece);
        ++calls;
    }
    int calls = 0;
};

TEST(Titleformat, TheFilterChangesFieldsAndFunctionsNotTheLiteralText) {
    tagged_track track;
    track.info.meta_remove_field("artist");
    track.info.meta_add_value("artist", "AC/DC");
    titleformat::file_info_fields fields(track.info, kPath);
    slash_filter filter;
    std::string out;
    titleformat::format(*titleformat::compile("%artist%/$if2(%x%,a/b)/[%title%/]").compiled, fields, nullptr, &filter,
                        out);
    EXPECT_EQ(out, "AC_DC/a_b/T/");
    EXPECT_EQ(filter.calls, 3);
}

TEST(Titleformat, FieldNamesWithANulByteFindNothing) {
    std::string pattern = "%title";
    pattern += '\0';
    pattern += "x%";
    EXPECT_EQ(formatted(pattern), "");
}

}  // namespace

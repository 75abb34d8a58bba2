// The strict JSON text the update server sends: the writer's text with the control
// bytes escaped, read back by the strict parser to the same document, and objects
// written directly (JSONObjectText) equal to the same objects written from documents.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "protocol/json_object_text.h"
#include "protocol/json_parser.h"
#include "protocol/json_value.h"
#include "protocol/json_writer.h"

using namespace std::string_literals;

namespace {

// Text of JSONWriteStrict for one value, written into an empty string so the result holds only
// that value's text.
std::string strict(const JSONValue& value) {
    std::string out;
    JSONWriteStrict(value, out);
    return out;
}

// Text of the ordinary JSONWrite, kept next to strict() so the two writers can be compared on the
// same document.
std::string plain(const JSONValue& value) {
    std::string out;
    JSONWrite(value, out);
    return out;
}

// Every byte from 0x01 to 0xff once.
std::string every_byte_but_zero() {
    std::string text;
    // Zero is left out because a string is written only up to its first zero byte, so a zero would
    // cut the text short; the other 255 values each appear once.
    for (int c = 1; c < 256; ++c) text += static_cast<char>(c);
    return text;
}

// Builds an object from name/value pairs in list order; the writers put members in name order
// regardless of the order given.
JSONValuePtr object_of(const std::vector<std::pair<std::string, JSONValuePtr>>& members) {
    JSONValuePtr object = JSONValue::newObject();
    for (const auto& [name, value] : members) object->objectSet(name.c_str(), value);
    return object;
}

TEST(JSONWriteStrict, EscapesControlBytesTheWriterLeaves) {
    const struct {
        std::string text;
        std::string strict;
    } cases[] = {
        {"\x01\x0B\x1F", R"("\u0001\u000b\u001f")"},
        // The short escapes stay short; bytes from 0x20 up stay as they are.
        {"\"\\/\b\t\n\f\r", R"("\"\\\/\b\t\n\f\r")"},
        {"\x7F\xC3\xA9\xFF ~", "\"\x7F\xC3\xA9\xFF ~\""},
        {"a\x10z", R"("a\u0010z")"},
        {"", R"("")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.strict, strict(*JSONValue::newString(c.text))) << c.strict;
        std::string direct = "before:";
        JSONWriteStrictString(c.text, direct);
        EXPECT_EQ("before:" + c.strict, direct) << c.strict;
    }
}

TEST(JSONWriteStrict, DiffersFromTheWriterOnlyInControlBytes) {
    JSONValuePtr document = object_of({{"n", JSONValue::newInteger(3000000000LL)},
                                       {"r", JSONValue::newReal(-0.25)},
                                       {"a", JSONValue::newArray()},
                                       {"s", JSONValue::newString("text \xC3\xA9 / \"q\"")},
                                       {"b", JSONValue::newBoolean(false)},
                                       {"z", JSONValue::newNull()}});
    // No string here has a byte below 0x20, so both writers must give identical text: 3000000000
    // is past 2147483647 and is quoted by both, and -0.25 gets seven decimals from both.
    EXPECT_EQ(plain(*document), strict(*document));
    document->objectSet("c", JSONValue::newString("\x02"));
    EXPECT_EQ(R"({"a":[],"b":false,"c":"\u0002","n":"3000000000","r":-0.2500000,"s":"text )"
              "\xC3\xA9"
              R"( \/ \"q\"","z":null})",
              strict(*document));
}

TEST(JSONWriteStrict, TheStrictParserReadsEveryByteBack) {
    const std::string text = every_byte_but_zero();
    JSONValuePtr document = object_of({{text, JSONValue::newString(text)}});
    // The name and the value each hold all 255 nonzero bytes, with the bytes 0x01 to 0x1F escaped,
    // so the strict parser can take the strict text.
    JSONValuePtr read = JSONParse(strict(*document).c_str(), strict(*document).size());
    ASSERT_EQ(1u, read->objectMembers().size());
    EXPECT_EQ(text, read->objectMembers().begin()->first);
    // Looking up by c_str() reaches the whole name because the text holds no zero byte.
    EXPECT_EQ(text, read->objectMember(text.c_str())->getString());
    // The writer's own text is refused by the strict parser: what the strict text is for.
    EXPECT_THROW(JSONParse(plain(*document).c_str(), plain(*document).size()), JSONParserException);
}

TEST(JSONWriteStrict, AStringEndsAtItsFirstZeroByte) {
    std::string out;
    // The s suffix keeps the zero byte inside the four-byte std::string; the output stops there,
    // so the 0x01 after it never appears.
    JSONWriteStrictString("ab\0\x01"s, out);
    EXPECT_EQ(R"("ab")", out);
    // A string value built from the same four bytes gives the same text.
    EXPECT_EQ(out, strict(*JSONValue::newString("ab\0\x01"s)));
}

// Members given to JSONObjectText in the order listed; their values as they are
// written into the slots, and the same object as a document.
struct member_case {
    // Member name, passed to JSONObjectText and to objectSet alike.
    std::string name;
    // Value written either now as fixed text or later through the slot callback.
    JSONValuePtr value;
    // True: the member is a slot whose number is its index in the list, filled by the write
    // callback; false: it is given as fixed text when added.
    bool slot;
};

std::string object_text(const std::vector<member_case>& members) {
    JSONObjectText text;
    // The index i doubles as the slot number, so the callback finds the member again with
    // members.at(slot). Fixed strings go to addString as raw bytes; other fixed values go to
    // addText already written as strict text.
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].slot)
            text.addSlot(members[i].name, static_cast<int>(i));
        else if (members[i].value->kind() == JSONValue::String)
            text.addString(members[i].name, members[i].value->getString());
        else
            text.addText(members[i].name, strict(*members[i].value));
    }
    // The prefix checks that write appends after existing text.
    std::string out = "kept:";
    text.write(out, [&](int slot, std::string& into) { JSONWriteStrict(*members.at(slot).value, into); });
    return out;
}

// The same members as an ordinary object, for the strict writer to produce the expected text.
JSONValuePtr document_of(const std::vector<member_case>& members) {
    JSONValuePtr object = JSONValue::newObject();
    for (const member_case& m : members) object->objectSet(m.name.c_str(), m.value);
    return object;
}

TEST(JSONObjectText, EqualsTheDocumentWrittenStrictly) {
    auto s = [](const std::string& text) { return JSONValue::newString(text); };
    auto n = [](int64_t value) { return JSONValue::newInteger(value); };
    JSONValuePtr array = JSONValue::newArray();
    array->arrayAppend(n(1));
    const struct {
        const char* what;
        std::vector<member_case> members;
    } cases[] = {
        {"no member", {}},
        {"one slot", {{"key", s("k"), true}}},
        {"one fixed member", {{"key", s("k"), false}}},
        {"an update entry, names in reverse order",
         {{"versionDate", s("2008"), false},
          {"version", s("1.1"), false},
          {"state", n(2), true},
          {"name", s("N\x01"), true},
          {"link", s("http://x/"), false},
          {"ignoreReason", s("r"), false},
          {"fileName", s("f.dll"), true},
          {"details", s("<p>\n</p>"), false},
          {"curVersion", s("1.0"), true},
          {"author", s("A"), false}}},
        {"slots next to each other, first and last",
         {{"b", s("2"), true}, {"a", s("1"), true}, {"c", array, false}, {"d", n(4), true}}},
        // Unsigned byte order: upper case before lower case, a prefix first, bytes
        // from 0x80 last.
        {"byte order of names",
         {{"\xC3\xA9", n(1), true}, {"ab", n(2), false}, {"a", n(3), true}, {"B", n(4), false}, {"", n(5), true}}},
        {"names that need escapes", {{"a/\"b\x01", s("v"), false}, {"\t", s("w"), true}}},
    };
    // A match shows JSONObjectText writes members in the document's name order whatever order they
    // were added in, escapes names like the strict writer, and puts each slot's value where the
    // callback writes it.
    for (const auto& c : cases) EXPECT_EQ("kept:" + strict(*document_of(c.members)), object_text(c.members)) << c.what;
}

TEST(JSONObjectText, ANameGivenAgainReplacesTheMember) {
    JSONObjectText text;
    text.addString("a", "first");
    text.addSlot("b", 0);
    // "a" was a fixed string and now becomes slot 1, replacing it; slot 0 for "b" is then replaced
    // by a fixed string, so the callback runs only for slot 1.
    text.addSlot("a", 1);
    text.addString("b", "fixed");
    std::string out;
    std::vector<int> slots;
    text.write(out, [&](int slot, std::string& into) {
        slots.push_back(slot);
        into += "\"slot\"";
    });
    EXPECT_EQ(R"({"a":"slot","b":"fixed"})", out);
    EXPECT_EQ(std::vector<int>{1}, slots);
    // A negative slot number is refused with std::invalid_argument.
    EXPECT_THROW(text.addSlot("c", -1), std::invalid_argument);
}

}  // namespace

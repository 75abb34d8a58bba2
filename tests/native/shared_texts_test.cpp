// The texts that the notifier, the host and the update server write alike: HTML text
// for their pages and the multipart/form-data body of a post.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/html_text.h"
#include "protocol/multipart_form_body.h"

using namespace std::string_literals;

TEST(HtmlEscape, ReplacesTheFourMarkupCharactersOnly) {
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"A&B <beta>", "A&amp;B &lt;beta&gt;"},
        {"http://x/?a=\"1\"&b=2", "http://x/?a=&quot;1&quot;&amp;b=2"},
        // The apostrophe is copied: the pages quote attributes with '"' only.
        {"wine-\"'&amp;<img", "wine-&quot;'&amp;amp;&lt;img"},
        {"&&", "&amp;&amp;"},
        {"\xC3\xA9t\xC3\xA9 \x01\x7F\xFF", "\xC3\xA9t\xC3\xA9 \x01\x7F\xFF"},
        {"a\0b"s, "a\0b"s},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.escaped, html_escape(c.text)) << c.text;
}

TEST(MultipartFormBody, WritesEachFieldAsTheHostPostsIt) {
    const std::string binary("\0\r\n--x\xff", 7);
    const struct {
        const char* what;
        std::vector<multipart_field> fields;
        std::string boundary;
        std::string body;
    } cases[] = {
        {"the update check's field",
         {{"d", "DATA", "", "application/octet-stream"}},
         kMultipartBoundary,
         "------VelloraHostBoundary7d4f2c9a1e\r\n"
         "Content-Disposition: form-data; name=\"d\"; filename=\"\"\r\n"
         "Content-Type: application/octet-stream\r\n"
         "\r\n"
         "DATA\r\n"
         "------VelloraHostBoundary7d4f2c9a1e--\r\n"},
        {"a plain field, a file name alone, binary data",
         {{"a", "1", "", ""}, {"f", binary, "x.bin", ""}},
         "B",
         "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
         "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.bin\"\r\n\r\n" +
             binary +
             "\r\n"
             "--B--\r\n"},
        {"no field", {}, "B", "--B--\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.body, multipart_form_body(c.fields, c.boundary)) << c.what;
    EXPECT_EQ(multipart_form_body({{"d", "x", "", "t"}}, kMultipartBoundary),
              multipart_form_body({{"d", "x", "", "t"}}));
}

TEST(MultipartFormBody, ContentTypeNamesTheBoundary) {
    EXPECT_EQ("multipart/form-data; boundary=----VelloraHostBoundary7d4f2c9a1e", multipart_form_content_type());
    EXPECT_EQ("multipart/form-data; boundary=B", multipart_form_content_type("B"));
}

// The multipart/form-data reader: the boundary from the Content-Type, and bodies as
// the host writes them, as other clients may, and broken ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/multipart_form_body.h"
#include "server/http/multipart_form.h"
#include "support/client_request.h"

namespace {

// Each Content-Type string maps either to the boundary that must be found or to none. Parameter
// names and the media type are matched regardless of case, quoted values may hold ';' and spaces,
// and only the first boundary parameter counts.
TEST(MultipartForm, BoundaryFromContentType) {
    const struct {
        const char* content_type;
        // An empty boundary, bare or quoted, counts as none, as does an unclosed or stray quote.
        const char* boundary;  // nullptr: none
    } cases[] = {
        {"multipart/form-data; boundary=abc", "abc"},
        {"Multipart/Form-Data;BOUNDARY=abc", "abc"},
        {"multipart/form-data; charset=utf-8; boundary=\"a;b c\"", "a;b c"},
        {"multipart/form-data ; boundary = x ; other=1", "x"},
        {"multipart/form-data; boundary=first; boundary=second", "first"},
        {"multipart/form-data", nullptr},
        {"multipart/form-data; boundary=", nullptr},
        {"multipart/form-data; boundary=\"\"", nullptr},
        {"multipart/form-data; boundary=\"unclosed", nullptr},
        {"multipart/form-data; boundary=a\"b", nullptr},
        {"multipart/mixed; boundary=abc", nullptr},
        {"multipart/form-datax; boundary=abc", nullptr},
        {"application/octet-stream", nullptr},
        {"", nullptr},
    };
    // The strings are checked in table order, and each failure is tagged with its Content-Type so
    // the failing row can be found.
    for (const auto& c : cases) {
        std::optional<std::string_view> boundary = multipart_form_boundary(c.content_type);
        if (c.boundary)
            EXPECT_EQ(c.boundary, boundary.value_or("<none>")) << c.content_type;
        else
            EXPECT_FALSE(boundary) << c.content_type << " gave " << *boundary;
    }
    // A boundary of 70 characters is accepted and one of 71 is refused, which pins the length
    // limit at exactly 70.
    EXPECT_TRUE(multipart_form_boundary("multipart/form-data; boundary=" + std::string(70, 'b')));
    EXPECT_FALSE(multipart_form_boundary("multipart/form-data; boundary=" + std::string(71, 'b')));
}

using fields = std::vector<std::pair<std::string, std::string>>;

// Each body is parsed with its boundary and must either be refused or give exactly the listed
// fields, in order and with duplicates kept. Bodies come from multipart_body_of, as the host
// writes them, and from hand-written strings that cover looser and broken forms.
TEST(MultipartForm, BodiesAndTheirFields) {
    // Ends in a NUL byte too; holds the boundary, not the delimiter.
    const std::string binary("\0\r\n--B\r\x01\xff\0", 10);
    const struct {
        const char* what;
        std::string boundary;
        std::string body;
        std::optional<fields> expected;  // none: refused
    } cases[] = {
        {"the host's body", kMultipartBoundary, multipart_body_of({{"d", "x"}}), fields{{"d", "x"}}},
        {"two fields, binary data", kMultipartBoundary, multipart_body_of({{"e", binary}, {"d", ""}}),
         fields{{"e", binary}, {"d", ""}}},
        {"a field twice", kMultipartBoundary, multipart_body_of({{"d", "1"}, {"d", "2"}}),
         fields{{"d", "1"}, {"d", "2"}}},
        {"no fields at all", "B", "--B--\r\n", fields{}},
        {"preamble and epilogue", "B", "ignored\r\n--B\r\nContent-Disposition: form-data; name=d\r\n\r\nv\r\n--B--tail",
         fields{{"d", "v"}}},
        {"padding after a delimiter", "B", "--B  \r\nContent-Disposition: form-data; name=\"d\"\r\n\r\nv\r\n--B--",
         fields{{"d", "v"}}},
        {"header names in any case", "B",
         "--B\r\ncontent-disposition: FORM-DATA; NAME=\"d\"\r\nX-Other: 1\r\n\r\nv\r\n--B--", fields{{"d", "v"}}},
        {"a quoted name holding ';'", "B", "--B\r\nContent-Disposition: form-data; name=\"a;b\"\r\n\r\nv\r\n--B--",
         fields{{"a;b", "v"}}},
        {"not a delimiter: the boundary inside a line", "B",
         "--B\r\nContent-Disposition: form-data; name=d\r\n\r\nx--B\r\n--B--", fields{{"d", "x--B"}}},
        {"empty body", "B", "", std::nullopt},
        {"another boundary", "B", "--C\r\nContent-Disposition: form-data; name=d\r\n\r\nv\r\n--C--", std::nullopt},
        {"no closing delimiter", "B", "--B\r\nContent-Disposition: form-data; name=d\r\n\r\nv\r\n", std::nullopt},
        {"closing delimiter without its line break before", "B",
         "--B\r\nContent-Disposition: form-data; name=d\r\n\r\nv--B--", std::nullopt},
        {"no Content-Disposition", "B", "--B\r\nContent-Type: text/plain\r\n\r\nv\r\n--B--", std::nullopt},
        {"no headers", "B", "--B\r\n\r\nv\r\n--B--", std::nullopt},
        {"not form-data", "B", "--B\r\nContent-Disposition: attachment; name=d\r\n\r\nv\r\n--B--", std::nullopt},
        {"no name", "B", "--B\r\nContent-Disposition: form-data; filename=\"\"\r\n\r\nv\r\n--B--", std::nullopt},
        {"unclosed quote", "B", "--B\r\nContent-Disposition: form-data; name=\"d\r\n\r\nv\r\n--B--", std::nullopt},
        {"two dispositions", "B",
         "--B\r\nContent-Disposition: form-data; name=d\r\nContent-Disposition: form-data; name=e\r\n\r\nv\r\n--B--",
         std::nullopt},
        {"header line without colon", "B",
         "--B\r\nContent-Disposition: form-data; name=d\r\nnonsense\r\n\r\nv\r\n--B--", std::nullopt},
        {"headers never end", "B", "--B\r\nContent-Disposition: form-data; name=d\r\nv\r\n--B--", std::nullopt},
        {"text after the delimiter", "B", "--Bx\r\nContent-Disposition: form-data; name=d\r\n\r\nv\r\n--B--",
         std::nullopt},
        {"the nonsense the HTTP tests post", kMultipartBoundary, "--nonsense\r\n\r\n", std::nullopt},
    };
    // SCOPED_TRACE adds the case's description to every failure inside this iteration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::vector<form_field>> parsed = parse_multipart_form(c.body, c.boundary);
        if (!c.expected) {
            EXPECT_FALSE(parsed);
            continue;
        }
        // ASSERT_TRUE returns from the whole test, so a body that should parse but does not ends
        // the remaining cases too.
        ASSERT_TRUE(parsed);
        fields got;
        // Fields are turned into name and data pairs so that one equality check covers order,
        // duplicates and binary data at once.
        for (const form_field& f : *parsed) got.emplace_back(f.name, f.data);
        EXPECT_EQ(*c.expected, got);
    }
}

}  // namespace

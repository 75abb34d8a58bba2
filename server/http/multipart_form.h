// A multipart/form-data body (RFC 7578 over the framing of RFC 2046), read in place:
// the fields refer into the body, nothing is copied. Pure and portable; bounded by the
// body it is given (the HTTP layer bounds that).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The boundary of a Content-Type such as `multipart/form-data; boundary=XYZ` (letter
// case of the type and parameter names does not count, the boundary may be quoted);
// none when the type is another or the boundary is missing or not 1 to 70 characters.
std::optional<std::string_view> multipart_form_boundary(std::string_view content_type);

struct form_field {
    std::string_view name;  // of Content-Disposition: form-data; name="..."
    std::string_view data;  // the part's content, byte for byte
};

// The fields of `body` in order; none when the body is not well formed: no delimiter
// line, a part without a form-data name, a header line without a colon, no closing
// delimiter. A preamble before the first delimiter and an epilogue after the closing
// one are ignored, as the RFC asks.
std::optional<std::vector<form_field>> parse_multipart_form(std::string_view body, std::string_view boundary);

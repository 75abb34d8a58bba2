// The multipart/form-data body of a post: written by the host's HTTP client for the
// fields a component adds (the notifier's compressed request is the field "d"), and
// by the update server's tests and tools, which post what the host posts. Portable.
//
// Each field is
//   "--" boundary CRLF
//   "Content-Disposition: form-data; name=\"" name "\""
//       and "; filename=\"" file name "\"" when the field has a file name or a content type
//   CRLF, "Content-Type: " content type CRLF when it has one,
//   CRLF data CRLF
// and the body ends with "--" boundary "--" CRLF. Names, file names and content types
// are written as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The boundary the host's bodies are written with.
constexpr char kMultipartBoundary[] = "----VelloraHostBoundary7d4f2c9a1e";

struct multipart_field {
    std::string_view name;
    std::string_view data;
    std::string_view file_name;     // empty: none, unless there is a content type
    std::string_view content_type;  // empty: none
};

std::string multipart_form_body(const std::vector<multipart_field>& fields,
                                std::string_view boundary = kMultipartBoundary);

// "multipart/form-data; boundary=" and the boundary: the Content-Type of such a body.
std::string multipart_form_content_type(std::string_view boundary = kMultipartBoundary);

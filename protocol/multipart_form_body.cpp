/*
 * Builds a multipart/form-data body by appending each field's part in vector order, then the
 * closing delimiter. A filename attribute is written when either the file name or the content type
 * is set, so a field with only a content type gets filename="".
 */
#include "protocol/multipart_form_body.h"

std::string multipart_form_body(const std::vector<multipart_field>& fields, std::string_view boundary) {
    std::string body;
    for (const multipart_field& f : fields) {
        body.append("--").append(boundary).append("\r\nContent-Disposition: form-data; name=\"");
        body.append(f.name).append("\"");
        if (!f.content_type.empty() || !f.file_name.empty())
            body.append("; filename=\"").append(f.file_name).append("\"");
        body.append("\r\n");
        if (!f.content_type.empty()) body.append("Content-Type: ").append(f.content_type).append("\r\n");
        body.append("\r\n").append(f.data).append("\r\n");
    }
    body.append("--").append(boundary).append("--\r\n");
    return body;
}

std::string multipart_form_content_type(std::string_view boundary) {
    return std::string("multipart/form-data; boundary=").append(boundary);
}

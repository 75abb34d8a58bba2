/*
 * Builds a client update request for the tests in stages. The document is made from the
 * components, key, trigger and optional statistics, its text comes from the project's JSON writer,
 * that text is raw-deflated into the post field, and the field goes into a multipart body. Each
 * stage takes the previous stage's output, so a test can replace any stage, for example to post
 * text the client never sends.
 */
#include "client_request.h"

#include "protocol/json_writer.h"
#include "protocol/multipart_form_body.h"
#include "protocol/raw_deflate.h"

JSONValuePtr client_request_document(const std::vector<installed_component>& components, const std::string& key,
                                     int trigger, const JSONValuePtr& statistics) {
    // Any trigger value, so that tests can send ones the client never does.
    JSONValuePtr document =
        update_request_document(components, static_cast<update_protocol::trigger>(trigger), statistics);
    // The key is added to the document after update_request_document has built it.
    set_request_key(*document, key);
    return document;
}

std::string client_request_text(const JSONValue& document) {
    std::string text;
    JSONWrite(document, text);
    return text;
}

std::string client_field(const std::string& request_text) {
    // raw_deflate answers bytes, which are copied unchanged into a string because multipart_field
    // carries its data as text.
    std::vector<uint8_t> packed = raw_deflate(request_text);
    return std::string(packed.begin(), packed.end());
}

std::string client_multipart_body(const std::string& field) {
    return multipart_body_of({{update_protocol::kRequestField, field}});
}

std::string multipart_body_of(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::vector<multipart_field> parts;
    for (const auto& [name, data] : fields)
        parts.push_back({name, data, "", update_protocol::kRequestFieldContentType});
    return multipart_form_body(parts);
}

std::string client_content_type() { return multipart_form_content_type(); }

// Versions repeat in cycles, so many components share a version. Component 8 gets "1.1.2" (8 % 7 =
// 1, 8 % 3 = 2) and component 0 gets "1.0.0".
std::vector<installed_component> numbered_components(size_t count) {
    std::vector<installed_component> components;
    for (size_t i = 0; i < count; ++i)
        components.push_back({"component" + std::to_string(i) + ".dll", "Component " + std::to_string(i),
                              "1." + std::to_string(i % 7) + "." + std::to_string(i % 3)});
    return components;
}

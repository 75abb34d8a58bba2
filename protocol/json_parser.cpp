/*
 * Runs the tokenizer over the whole text with a JSONDocumentBuilder as its listener and answers
 * the builder's root. Any failure becomes a JSONParserException.
 */
#include "protocol/json_parser.h"

#include "frame/scope_marker.h"
#include "protocol/json_document_builder.h"

JSONValuePtr JSONParse(const char* bytes, size_t length, const JSONParseOptions& options) {
    scope_marker marker("JSONParser");
    JSONDocumentBuilder builder;
    JSONTokenizer tokenizer(builder, options);
    size_t taken = 0;
    try {
        // A std::exception thrown by the builder's callbacks keeps its message in the rethrown
        // exception.
        taken = tokenizer.feed(bytes, length);
    } catch (const std::exception& failure) {
        throw JSONParserException(failure.what());
    } catch (...) {
        throw JSONParserException("Unknown error.");
    }
    // This covers a rejected byte, text that ends inside the document, and empty input.
    if (taken != length || !tokenizer.complete() || !builder.root()) throw JSONParserException("Syntax error.");
    return builder.root();
}

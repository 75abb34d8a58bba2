/*
 * Assembles a JSONValue tree from the tokenizer's listener calls. m_open holds the open
 * containers, innermost last. add attaches each new value to the innermost one (under m_pendingKey
 * when it is an object) and pushes the value when it is a container. close pops the innermost
 * container after checking its kind. The first value must be an object and becomes m_root; once
 * the stack is empty again, any further token throws.
 */
#include "protocol/json_document_builder.h"

#include <utility>

// Events that arrive while no container is open: only the opening of the root object
// is welcome.
void JSONDocumentBuilder::requireOpenRoot(bool opensObject) const {
    if (!m_open.empty()) return;
    if (m_root) throw JSONParserException("Got token after end of data.");
    if (!opensObject) throw JSONParserException("Root is not an object.");
}

void JSONDocumentBuilder::add(const JSONValuePtr& value, bool isContainer) {
    requireOpenRoot(isContainer && value->kind() == JSONValue::Object);
    if (m_open.empty()) {
        m_root = value;
    } else {
        JSONValue& container = *m_open.back();
        if (container.kind() == JSONValue::Array) {
            container.arrayAppend(value);
        } else if (!container.objectAdd(std::move(m_pendingKey), value)) {  // each key is used once
            throw JSONParserException("Duplicate object key.");
        }
    }
    // Pushed only after it is attached, so the container's own contents go into it and not into
    // its parent.
    if (isContainer) m_open.push_back(value);
}

void JSONDocumentBuilder::close(JSONValue::Kind kind) {
    // requireOpenRoot(false) throws whenever no container is open, so m_open.back() below is never
    // taken on an empty stack.
    requireOpenRoot(false);
    if (m_open.back()->kind() != kind) throw JSONParserException("Syntax error.");
    m_open.pop_back();
}

void JSONDocumentBuilder::objectStart() { add(JSONValue::newObject(), true); }
void JSONDocumentBuilder::objectEnd() { close(JSONValue::Object); }
void JSONDocumentBuilder::arrayStart() { add(JSONValue::newArray(), true); }
void JSONDocumentBuilder::arrayEnd() { close(JSONValue::Array); }

void JSONDocumentBuilder::key(const char* bytes, size_t length) {
    // A key outside every container throws here, just as any token before the root or after it
    // does.
    requireOpenRoot(false);
    m_pendingKey.assign(bytes, length);
}

void JSONDocumentBuilder::stringValue(const char* bytes, size_t length) {
    add(JSONValue::newString(bytes, length), false);
}
void JSONDocumentBuilder::integerValue(int64_t value) { add(JSONValue::newInteger(value), false); }
void JSONDocumentBuilder::realValue(double value) { add(JSONValue::newReal(value), false); }
void JSONDocumentBuilder::booleanValue(bool value) { add(JSONValue::newBoolean(value), false); }
void JSONDocumentBuilder::nullValue() { add(JSONValue::newNull(), false); }

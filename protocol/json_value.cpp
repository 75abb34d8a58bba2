/*
 * Implements the shared JSON value. The new* factories build a value of one kind through create.
 * Every typed read or container change goes through payload<K>, which throws the wrong-type
 * exception unless the stored kind is K. Container writes check the kind, then refuse a null
 * reference, then store, so a rejected call leaves the container unchanged. Object writes share a
 * fast path that appends a name sorting after every current member without a search.
 */
#include "protocol/json_value.h"

#include <cstring>

namespace {

const char kWrongType[] = "Wrong value type.";
const char kIndexOutOfBounds[] = "Array index out of bounds.";
const char kKeyNotFound[] = "Object key not found.";

// A null reference stored in a container would crash every later reader.
void requireValue(const JSONValuePtr& value) {
    if (!value) throw exception_invalid_params();
}

}  // namespace

JSONValuePtr JSONValue::newNull() { return create<Null>(); }
JSONValuePtr JSONValue::newArray() { return create<Array>(); }
JSONValuePtr JSONValue::newObject() { return create<Object>(); }
JSONValuePtr JSONValue::newBoolean(bool value) { return create<Boolean>(value); }
JSONValuePtr JSONValue::newInteger(int64_t value) { return create<Integer>(value); }
JSONValuePtr JSONValue::newReal(double value) { return create<Real>(value); }

// A null pointer becomes "", and building a string from a C string already stops at the first zero
// byte.
JSONValuePtr JSONValue::newString(const char* utf8) { return create<String>(utf8 ? utf8 : ""); }

JSONValuePtr JSONValue::newString(const char* bytes, size_t length) {
    // A null pointer counts as empty whatever the length, and memchr runs only for a nonzero
    // length. Example: "ab\0cd" with length 5 finds the zero at offset 2 and keeps "ab".
    if (!bytes) length = 0;
    const void* zero = length ? std::memchr(bytes, 0, length) : nullptr;
    if (zero) length = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
    return create<String>(bytes ? bytes : "", length);
}

JSONValuePtr JSONValue::newString(const std::string& utf8) { return newString(utf8.data(), utf8.size()); }

template <JSONValue::Kind K>
const std::variant_alternative_t<K, JSONValue::Payload>& JSONValue::payload() const {
    // m_kind and the variant index are both set from the same K in the constructor, so after this
    // check get_if cannot return null.
    if (m_kind != K) throw JSONValueException(kWrongType);
    return *std::get_if<K>(&m_payload);
}

template <JSONValue::Kind K>
std::variant_alternative_t<K, JSONValue::Payload>& JSONValue::payload() {
    if (m_kind != K) throw JSONValueException(kWrongType);
    return *std::get_if<K>(&m_payload);
}

bool JSONValue::getBoolean() const { return payload<Boolean>(); }
int64_t JSONValue::getInteger() const { return payload<Integer>(); }
double JSONValue::getReal() const { return payload<Real>(); }
const std::string& JSONValue::getString() const { return payload<String>(); }

size_t JSONValue::arraySize() const { return payload<Array>().size(); }

JSONValuePtr JSONValue::arrayItem(size_t index) const {
    const Items& items = payload<Array>();
    if (index >= items.size()) throw JSONValueException(kIndexOutOfBounds);
    return items[index];
}

void JSONValue::arrayAppend(const JSONValuePtr& value) {
    Items& items = payload<Array>();
    // Checked after the kind, so a null value appended to a non-array still reports the wrong
    // type.
    requireValue(value);
    items.push_back(value);
}

JSONValuePtr JSONValue::objectMember(const char* name, bool optional) const {
    const Members& members = payload<Object>();
    // std::less<> lets the map compare the const char* name directly, with no temporary
    // std::string.
    auto found = members.find(name);
    if (found != members.end()) return found->second;
    if (optional) return nullptr;
    throw JSONValueException(kKeyNotFound);
}

void JSONValue::checkStringMember(const char* name, bool optional) const {
    JSONValuePtr member = objectMember(name, optional);
    if (member && member->kind() != String) throw JSONValueException(kWrongType);
}

void JSONValue::objectSet(const char* name, const JSONValuePtr& value) {
    Members& members = payload<Object>();
    requireValue(value);
    // Writers and readers mostly add members in name order: a name past the last one
    // goes at the end after one comparison, instead of a search.
    if (members.empty() || members.rbegin()->first < name) {
        members.emplace_hint(members.end(), name, value);
        return;
    }
    auto found = members.find(name);
    if (found != members.end())
        found->second = value;
    else
        members.emplace(name, value);
}

bool JSONValue::objectAdd(std::string name, const JSONValuePtr& value) {
    Members& members = payload<Object>();
    requireValue(value);
    // Cuts the name at its first zero byte: "ab\0c" is stored as "ab", the name that const char*
    // lookups can reach.
    name.resize(std::strlen(name.c_str()));
    // As in objectSet: a name past the last one needs no search.
    if (members.empty() || members.rbegin()->first < name) {
        members.emplace_hint(members.end(), std::move(name), value);
        return true;
    }
    // An existing member is left as it is, and the answer is false.
    return members.try_emplace(std::move(name), value).second;
}

bool JSONValue::objectRemove(const char* name) {
    Members& members = payload<Object>();
    auto found = members.find(name);
    if (found == members.end()) return false;
    members.erase(found);
    return true;
}

const JSONValue::Members& JSONValue::objectMembers() const { return payload<Object>(); }

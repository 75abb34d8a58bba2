/*
 * Builds the request object: the components as [file name, name, version] arrays in the caller's
 * order, plus the protocol version and the trigger code. The replay key is set separately,
 * afterwards.
 */
#include "protocol/update_request_document.h"

namespace member = update_protocol::request;

JSONValuePtr update_request_document(const std::vector<installed_component>& components,
                                     update_protocol::trigger trigger, const JSONValuePtr& statistics) {
    JSONValuePtr list = JSONValue::newArray();
    for (const installed_component& component : components) {
        // The order inside each triple matters, because the answer check reads items 0 and 2 as
        // the file name and version.
        JSONValuePtr triple = JSONValue::newArray();
        triple->arrayAppend(JSONValue::newString(component.file_name));
        triple->arrayAppend(JSONValue::newString(component.name));
        triple->arrayAppend(JSONValue::newString(component.version));
        list->arrayAppend(triple);
    }
    JSONValuePtr document = JSONValue::newObject();
    document->objectSet(member::kVersion, JSONValue::newString(update_protocol::kVersion));
    document->objectSet(member::kComponents, list);
    document->objectSet(member::kTrigger, JSONValue::newInteger(trigger));
    // A null pointer leaves out "s" entirely rather than sending an empty object.
    if (statistics) document->objectSet(member::kStatistics, statistics);
    return document;
}

void set_request_key(JSONValue& request, const std::string& key) {
    request.objectSet(member::kKey, JSONValue::newString(key));
}

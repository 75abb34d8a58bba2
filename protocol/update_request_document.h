// The request document of an update check, as the client composes it:
//   {"c":[[file name, component name, version],...],"key":KEY,"s":{...},"t":1|2,"v":"1.1"}
// "s" only with the user's consent; "key" is added just before sending. Portable.
#pragma once

#include <string>
#include <vector>

#include "protocol/json_value.h"
#include "protocol/update_protocol.h"

// One installed component as the request lists it.
struct installed_component {
    std::string file_name;
    std::string name;
    std::string version;
};

// The document without its replay key; `statistics` may be null (no "s").
JSONValuePtr update_request_document(const std::vector<installed_component>& components,
                                     update_protocol::trigger trigger, const JSONValuePtr& statistics);

// Sets (or replaces) the replay key.
void set_request_key(JSONValue& request, const std::string& key);

// The request of one update check, read from its inflated text and checked member by
// member. Anything the client cannot have written is refused with a request_refusal:
// 400 for wrong syntax or schema, 413 for more components or longer texts than the
// limits allow.
//
// Members: "v" a protocol version "1.<digits>"; "c" an array of [file name, component
// name, version] string triples; "t" 1 (automatic) or 2 (manual); "key" a string of
// decimal digits; "s" optional, an object (the usage statistics, checked member by
// member only when they are kept: statistics_filter.h).
// Other members are ignored, so later 1.x clients may add some.
//
// The text is read in one pass: the tokenizer's events are taken apart as they come,
// and only "s" and members the server does not read are built as documents. What the
// parser refuses (syntax, a root that is not an object, a name used twice in one
// object) is refused with the parser's own message, and the members are then checked
// in the order above, so each request gets the reason it would get from a parsed
// document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/json_value.h"

// One component as the request lists it; the texts live in the update_request.
struct requested_component {
    std::string_view file_name;
    std::string_view name;
    std::string_view version;
};

struct update_request {
    std::string key;
    int64_t trigger = 0;  // update_protocol::trigger
    std::vector<requested_component> components;
    JSONValuePtr statistics;  // "s"; null when absent
    // The components' texts, one after the other. A vector keeps its buffer when it is
    // moved, so moving the request keeps the views valid; copying would not, hence no copies.
    std::vector<char> texts;

    update_request() = default;
    update_request(update_request&&) = default;
    update_request& operator=(update_request&&) = default;
    update_request(const update_request&) = delete;
    update_request& operator=(const update_request&) = delete;
};

update_request read_update_request(std::string_view text);

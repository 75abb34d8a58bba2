// The members of a check's statistics object ("s") that the server knows: four
// sections, "hw" (hardware), "os" (operating system), "vl" (the player and its use)
// and "cust" (values of other components, keyed by provider), and for the first three
// the name and kind of every member the client's collector writes.
#pragma once

#include <cstddef>
#include <vector>

namespace statistics_schema {

constexpr char kHardware[] = "hw";
constexpr char kSystem[] = "os";
constexpr char kPlayer[] = "vl";
constexpr char kCustom[] = "cust";

enum class kind {
    boolean,
    integer,         // a JSON integer, or the decimal digits inside a string that the
                     // protocol's writer uses beyond +-2147483647
    text,            // UTF-8
    hidden_updates,  // an array of [file name, version] text pairs ("vl" "auh")
};

struct member {
    const char* section;
    const char* name;
    kind type;
};

// Every known member of "hw", "os" and "vl", section by section.
const std::vector<member>& known_members();
// The member `name` of `section`, or nullptr when the server does not know it.
const member* find_member(const char* section, const char* name);

// "cust": a provider's key is its GUID as 32 upper-case hexadecimal digits, its value
// an object of booleans, integers and texts under names of 1 to 8 bytes.
constexpr size_t provider_key_digits = 32;
constexpr size_t max_value_name_bytes = 8;

}  // namespace statistics_schema

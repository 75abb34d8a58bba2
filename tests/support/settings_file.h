// A stored configuration stream (what the host keeps in configuration/<component>.cfg)
// made from NAME=VALUE assignments, written by the components' own configuration
// variables: the settings-file tool behind the scripts and end-to-end tests that start
// a host with given settings. Portable.
//
// NAME is a variable of vel_upkeep or vel_porter without its cfg_ prefix (for example
// stats_consent, device_paths). VALUE is a decimal number for a number, 0 or 1 for a
// switch, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} for a GUID, the text itself for a
// text, and KEY=VALUE for one entry of a map (the name again for the next entry;
// nothing after the "=" for an empty map). Records follow the order in which the names
// first appear.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A wrong assignment: an unknown name or a value the variable cannot hold.
class settings_assignment_error : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

std::vector<uint8_t> settings_stream(const std::vector<std::string>& assignments);

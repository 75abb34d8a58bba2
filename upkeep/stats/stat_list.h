// AUStatList: the plain-text list of what the anonymous statistics contain, shown
// before the user consents and on the preferences page: the notifier's own members
// section by section, then what other components' stats_provider services declare.
// Main thread.
#pragma once

#include <string>

// The notifier's own part: 43 lines, each ending in "\r\n".
extern const char kStatListFixedPart[];

// Replaces `out` with the fixed part followed, when any provider has description
// lines, by "\r\n== Other components ==\r\n" and a block per such provider in the
// host's enumeration order.
void AUStatList(std::string& out);

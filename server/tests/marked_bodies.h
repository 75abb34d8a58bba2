// Check bodies whose statistics carry a marker, so that each stored record can be
// found again (make_update_request --marker, --markers; the deployment's fault test).
#pragma once

#include <string>
#include <vector>

// The provider whose value "mark" holds the marker (any 32 upper-case hex digits).
extern const char* const marker_provider;

// make_update_request's arguments after the program name:
//   body+s COUNT FILE --marker M                one body with marker M
//   body+s COUNT DIR --markers FIRST NUMBER     DIR/M.bin for M = FIRST ... FIRST+NUMBER-1
// Answers the exit code (2 for other arguments, with the usage).
int write_marked_bodies(const std::vector<std::string>& arguments);

// AUStats: the anonymous statistics object sent with update requests when the user
// consented: "hw" (hardware), "os" (operating system), "vl" (the host and its use) and
// "cust" (values of other components' stats_providers), measured afresh each time.
#pragma once

#include "protocol/json_value.h"

class AUStats {
public:
    // Builds a new statistics object; the caller owns it. Main thread. Members whose
    // source fails are left out, and a failing stats_provider leaves out only its own
    // values; a failing GetVersionExW throws exception_win32, and a missing or
    // duplicated media library or playlist service throws exception_service_not_found
    // or exception_service_duplicated.
    static JSONValuePtr Collect();
};

// A small set of recorded statistics objects, one per check, as varied as users are:
// Windows 7, 10, 11 and XP, Wine and an unknown system; Intel, AMD and VIA processors
// with and without the newer feature flags; libraries, playlists, intervals and hidden
// updates across their buckets. The statistics tests expect their buckets.
#pragma once

#include <vector>

#include "protocol/json_value.h"

std::vector<JSONValuePtr> recorded_statistics();

// A small catalogue with one component of each kind, and the settings the tests serve it with.
#pragma once

#include <vector>

#include "server/catalogue/catalogue.h"
#include "server/exchange/update_exchange.h"

// vel_porter.dll 1.1.3 with every release fact; vel_upkeep.dll 1; vlhost.exe ignored
// ("Updated with the player", no version); shared.dll 1.0.0 without a name.
std::vector<catalogue_entry> sample_catalogue();

// A catalogue that knows the components of numbered_components(count) (client_request.h),
// every other one in a newer version, each with a date, release notes and a link: what
// the benchmarks serve.
std::vector<catalogue_entry> numbered_catalogue(size_t count);

extern const char* const test_public_url;  // http://updates.tendwell.test/au

exchange_settings test_settings(test_fault fault = test_fault::none);

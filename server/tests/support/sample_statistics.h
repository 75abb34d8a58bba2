// Statistics objects shaped as the client's collector builds them, for the tests and
// the benchmark's request body.
#pragma once

#include "protocol/json_value.h"

// A plausible object of a consenting user: "hw", "os", "vl" with every member the
// collector can produce, two hidden updates and one provider's values in "cust".
JSONValuePtr sample_statistics();

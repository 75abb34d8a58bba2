// The one store failure that callers treat apart: the database could not be reached
// (refused, gone, or the connection dropped, a commit's outcome included). Trying the
// same operation again later may succeed; every other store failure is a plain
// std::runtime_error.
#pragma once

#include <stdexcept>

struct store_unavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

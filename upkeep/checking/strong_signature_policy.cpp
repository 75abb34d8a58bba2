/*
 * Turns the build's VL_REQUIRE_STRONG_SIGNATURE setting into the constant; building without that
 * setting defined fails.
 */
#include "strong_signature_policy.h"

#ifndef VL_REQUIRE_STRONG_SIGNATURE
#error "VL_REQUIRE_STRONG_SIGNATURE must be 0 or 1"
#endif

const bool kStrongSignatureRequiredFromStart = VL_REQUIRE_STRONG_SIGNATURE != 0;

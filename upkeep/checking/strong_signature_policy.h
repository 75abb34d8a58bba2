// Whether this build requires the strong signature from the first check on, for a
// publisher whose servers all sign strongly. Otherwise a build pins it on first sight:
// once one answer's strong signature verified (cfg_strong_signature_pinned), answers
// without a valid one are refused. Defined by strong_signature_policy.cpp, compiled
// once for each build variant of the component.
#pragma once

extern const bool kStrongSignatureRequiredFromStart;

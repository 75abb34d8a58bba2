// The answer's strong signature: ECDSA P-256 with SHA-256, checked with the system's
// CNG library (bcrypt.dll). Windows has it since Vista, and Wine has it; on a system
// without it strong signatures cannot be checked. The library is loaded at first use,
// so the component still loads where it is missing. Any thread.
#pragma once

#include <cstdint>
#include <vector>

// Whether this system can check strong signatures.
bool strong_signatures_checkable();

// Whether `signature` (r then s, each 32 bytes most significant byte first) is the
// strong key's signature of `body`. A signature of another length is not valid.
// Throws exception_win32 when the system cannot check it (no CNG, or a failure other
// than a signature that does not verify).
bool strong_signature_valid(const std::vector<uint8_t>& body, const std::vector<uint8_t>& signature,
                            const uint8_t (&public_point)[64]);

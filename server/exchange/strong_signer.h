// Signs answer bodies with the strong key (strong_keys.h): ECDSA on P-256 over the
// SHA-256 hash of the exact bytes sent, the same bytes the RSA signature covers. The
// client takes the signature as r then s, each 32 bytes most significant byte first
// (what Windows' CNG verifies), not as OpenSSL's DER. Safe to share between threads.
#pragma once

#include <string>
#include <string_view>

#include "server/exchange/digest_signer.h"
#include "server/exchange/strong_keys.h"

class strong_signer {
public:
    // Throws std::invalid_argument without a key.
    explicit strong_signer(evp_pkey_ptr private_key);

    // The 64 bytes r||s (update_protocol::kStrongSignatureBytes). ECDSA draws a new
    // nonce each time: two signatures of the same body differ. Throws
    // std::runtime_error when signing fails.
    std::string sign(std::string_view body) const;

    // The value of the strong signature header: standard Base64, "=" padding, one line.
    std::string signature_header(std::string_view body) const { return base64_encode(sign(body)); }

private:
    digest_signer m_signer;
};

// r||s of a DER-encoded ECDSA signature on a 256-bit curve, each number padded with
// leading zeros to 32 bytes. Throws std::runtime_error when `der` is no such signature.
std::string ecdsa_der_to_raw(std::string_view der);

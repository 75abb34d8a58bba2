// Signing with one key and one digest from many threads: what answer_signer (RSA,
// SHA-1) and strong_signer (ECDSA, SHA-256) share. Safe to share between threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/exchange/pem_keys.h"

class digest_signer {
public:
    // `digest`: one of OpenSSL's static digests (EVP_sha1() ...). Throws
    // std::invalid_argument without a key.
    digest_signer(evp_pkey_ptr private_key, const EVP_MD* digest);

    // What OpenSSL's digest signature of `body` is for the key: for RSA the signature
    // bytes, most significant first; for ECDSA a DER SEQUENCE of r and s. Throws
    // std::runtime_error when signing fails.
    std::string sign(std::string_view body) const;

private:
    evp_pkey_ptr m_key;
    const EVP_MD* m_digest;
    // Tells this signer's prepared contexts (a few per thread) from another's.
    uint64_t m_id;
};

// Standard Base64 of `bytes` with "=" padding, without line breaks.
std::string base64_encode(std::string_view bytes);

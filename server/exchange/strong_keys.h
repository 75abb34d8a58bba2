// The strong key: an ECDSA key pair on the curve P-256 whose private half makes the
// answers' second signature (strong_signer.h) and whose public half the client pins.
// Only P-256 keys are accepted: that is what the client verifies.
#pragma once

#include <string_view>

#include "server/exchange/pem_keys.h"

// A new key pair on P-256.
evp_pkey_ptr generate_strong_key();

// Read a PEM text (PKCS #8 private key, SubjectPublicKeyInfo public key); throw
// std::runtime_error saying what is wrong when it holds no EC key on P-256.
evp_pkey_ptr load_strong_private_key_pem(std::string_view pem);
evp_pkey_ptr load_strong_public_key_pem(std::string_view pem);

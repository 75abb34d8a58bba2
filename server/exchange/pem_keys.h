// Keys as PEM texts, whatever their algorithm: what the RSA update key (rsa_keys.h)
// and the strong key (strong_keys.h) share. Each of those checks the kind of key it
// reads.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

struct evp_pkey_free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using evp_pkey_ptr = std::unique_ptr<EVP_PKEY, evp_pkey_free>;

// PEM texts: PKCS #8 private key, SubjectPublicKeyInfo public key. Throw
// std::runtime_error when OpenSSL cannot write them.
std::string private_key_pem(const EVP_PKEY& key);
std::string public_key_pem(const EVP_PKEY& key);

// The key in a PEM text of that kind, or null when the text holds none.
evp_pkey_ptr read_private_key_pem(std::string_view pem);
evp_pkey_ptr read_public_key_pem(std::string_view pem);

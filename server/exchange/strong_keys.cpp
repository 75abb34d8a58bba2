/*
 * Makes and loads the strong key, accepting only an EC key whose named group is OpenSSL's
 * prime256v1. Each loader reads the PEM text and hands the result to check_strong_key, which
 * throws std::runtime_error prefixed "strong private key" or "strong public key" with the reason.
 */
#include "server/exchange/strong_keys.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>

#include <stdexcept>
#include <string>

namespace {

// OpenSSL's name of P-256.
constexpr char curve_name[] = "prime256v1";

void check_strong_key(const EVP_PKEY* key, const char* what) {
    const std::string prefix = std::string("strong ") + what;
    // A null key is reported first, before its type is looked at.
    if (!key) throw std::runtime_error(prefix + ": no key in PEM form");
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_EC)
        throw std::runtime_error(prefix + ": not an EC key (the strong key is ECDSA on P-256)");
    // The name goes into a 64-byte buffer, and length gives its size. The string is built from
    // that length, not from a terminator.
    char group[64] = {};
    size_t length = 0;
    if (!EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length))
        throw std::runtime_error(prefix + ": an EC key without a named curve (the strong key is on P-256)");
    // An EC key on any other named curve is refused, naming the curve it is on.
    if (std::string(group, length) != curve_name)
        throw std::runtime_error(prefix + ": an EC key on " + std::string(group, length) +
                                 ", not on P-256 (prime256v1)");
}

}  // namespace

evp_pkey_ptr generate_strong_key() {
    evp_pkey_ptr key(EVP_EC_gen(curve_name));
    if (!key) throw std::runtime_error("EC key generation failed");
    return key;
}

evp_pkey_ptr load_strong_private_key_pem(std::string_view pem) {
    evp_pkey_ptr key = read_private_key_pem(pem);
    check_strong_key(key.get(), "private key");
    return key;
}

evp_pkey_ptr load_strong_public_key_pem(std::string_view pem) {
    evp_pkey_ptr key = read_public_key_pem(pem);
    check_strong_key(key.get(), "public key");
    return key;
}

/*
 * Makes and loads the update key. Each loader reads the PEM text and then passes the key through
 * check_update_key. That check throws std::runtime_error for a key that is not RSA, for a modulus
 * not exactly update_key_bits bits long, and for a public exponent needing more than 32 bits.
 */
#include "server/exchange/rsa_keys.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include <stdexcept>

namespace {

struct bn_free {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};

// The checks run in this order, so a null key is reported as "not an RSA key" before size or
// exponent is looked at.
void check_update_key(const EVP_PKEY* key, const char* what) {
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        throw std::runtime_error(std::string(what) + ": not an RSA key");
    if (EVP_PKEY_get_bits(key) != update_key_bits)
        throw std::runtime_error(std::string(what) + ": the modulus must have " + std::to_string(update_key_bits) +
                                 " bits");
    BIGNUM* raw = nullptr;
    if (!EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &raw))
        throw std::runtime_error(std::string(what) + ": no public exponent");
    // The exponent is owned here and freed by bn_free when the function returns or throws. The
    // 65537 of generate_update_key has 17 bits and passes.
    std::unique_ptr<BIGNUM, bn_free> exponent(raw);
    if (BN_num_bits(exponent.get()) > 32)
        throw std::runtime_error(std::string(what) + ": the public exponent must fit 32 bits");
}

}  // namespace

evp_pkey_ptr generate_update_key() {
    evp_pkey_ptr key(EVP_RSA_gen(update_key_bits));
    if (!key) throw std::runtime_error("RSA key generation failed");
    return key;
}

evp_pkey_ptr load_private_key_pem(std::string_view pem) {
    evp_pkey_ptr key = read_private_key_pem(pem);
    check_update_key(key.get(), "private key");
    return key;
}

evp_pkey_ptr load_public_key_pem(std::string_view pem) {
    evp_pkey_ptr key = read_public_key_pem(pem);
    check_update_key(key.get(), "public key");
    return key;
}

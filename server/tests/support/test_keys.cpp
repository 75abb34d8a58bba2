/*
 * Each development key file under DEV_KEY_DIR is loaded once, on first use, into a function-local
 * static. That static lives until the program exits, so every test shares one signer or key per
 * file.
 */
#include "test_keys.h"

#include "server/file_io.h"

std::string dev_key_path(const char* suffix) {
    // For example, "private.pem" gives DEV_KEY_DIR + "/development-only-update-key-private.pem".
    return std::string(DEV_KEY_DIR) + "/development-only-update-key-" + suffix;
}

const answer_signer& dev_signer() {
    // C++ guarantees a local static is initialised once, even when first called from several
    // threads.
    static const answer_signer signer(load_private_key_pem(read_file(dev_key_path("private.pem"))));
    return signer;
}

const EVP_PKEY& dev_public_key() {
    static const evp_pkey_ptr key = load_public_key_pem(read_file(dev_key_path("public.pem")));
    return *key;
}

const strong_signer& dev_strong_signer() {
    static const strong_signer signer(load_strong_private_key_pem(read_file(dev_key_path("strong-private.pem"))));
    return signer;
}

const EVP_PKEY& dev_strong_public_key() {
    static const evp_pkey_ptr key = load_strong_public_key_pem(read_file(dev_key_path("strong-public.pem")));
    return *key;
}

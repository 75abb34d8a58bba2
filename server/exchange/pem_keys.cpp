/*
 * Converts keys to and from PEM text through OpenSSL memory BIOs. Writing fills a growable BIO and
 * copies its contents out, while reading wraps the caller's text in a read-only BIO.
 */
#include "server/exchange/pem_keys.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace {

struct bio_free {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using bio_ptr = std::unique_ptr<BIO, bio_free>;

// Copies the BIO's whole contents; the pointer it yields belongs to the BIO, so the copy must be
// made before the BIO is freed.
std::string bio_text(BIO* bio) {
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

bio_ptr memory_bio(std::string_view text) {
    bio_ptr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) throw std::runtime_error("out of memory");
    return bio;
}

}  // namespace

std::string private_key_pem(const EVP_PKEY& key) {
    bio_ptr bio(BIO_new(BIO_s_mem()));
    if (!bio ||
        !PEM_write_bio_PrivateKey(bio.get(), const_cast<EVP_PKEY*>(&key), nullptr, nullptr, 0, nullptr, nullptr))
        throw std::runtime_error("cannot write the private key");
    return bio_text(bio.get());
}

std::string public_key_pem(const EVP_PKEY& key) {
    bio_ptr bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_PUBKEY(bio.get(), const_cast<EVP_PKEY*>(&key)))
        throw std::runtime_error("cannot write the public key");
    return bio_text(bio.get());
}

evp_pkey_ptr read_private_key_pem(std::string_view pem) {
    bio_ptr bio = memory_bio(pem);
    evp_pkey_ptr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // A text that holds no key leaves OpenSSL's error queue filled: the caller reports it.
    ERR_clear_error();
    return key;
}

evp_pkey_ptr read_public_key_pem(std::string_view pem) {
    bio_ptr bio = memory_bio(pem);
    evp_pkey_ptr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // Cleared for the same reason as in the private-key reader.
    ERR_clear_error();
    return key;
}

/*
 * Binds the answer signer to SHA-1 over its private key.
 */
#include "server/exchange/answer_signer.h"

answer_signer::answer_signer(evp_pkey_ptr private_key) : m_signer(std::move(private_key), EVP_sha1()) {}

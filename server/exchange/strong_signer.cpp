/*
 * Signs with the strong key through digest_signer over SHA-256. It then converts OpenSSL's DER
 * signature into the fixed r||s form the client reads, each number big-endian and left-padded with
 * zeros.
 */
#include "server/exchange/strong_signer.h"

#include <openssl/bn.h>
#include <openssl/ecdsa.h>

#include <memory>
#include <stdexcept>

#include "protocol/update_protocol.h"

namespace {

struct ecdsa_sig_free {
    void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};

// Half of kStrongSignatureBytes for each of r and s: 32 bytes of the 64.
constexpr int number_bytes = update_protocol::kStrongSignatureBytes / 2;

}  // namespace

strong_signer::strong_signer(evp_pkey_ptr private_key) : m_signer(std::move(private_key), EVP_sha256()) {}

std::string strong_signer::sign(std::string_view body) const { return ecdsa_der_to_raw(m_signer.sign(body)); }

std::string ecdsa_der_to_raw(std::string_view der) {
    const unsigned char* next = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<ECDSA_SIG, ecdsa_sig_free> sig(d2i_ECDSA_SIG(nullptr, &next, static_cast<long>(der.size())));
    // The parse must also end exactly at the end of der, so bytes trailing a valid signature are
    // refused.
    if (!sig || next != reinterpret_cast<const unsigned char*>(der.data()) + der.size())
        throw std::runtime_error("not a DER ECDSA signature");
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(sig.get(), &r, &s);
    // Example: an r of 31 bytes is written as one zero byte followed by its 31 bytes.
    std::string raw(2 * number_bytes, '\0');
    unsigned char* out = reinterpret_cast<unsigned char*>(&raw[0]);
    // BN_bn2binpad fails for a number longer than the room given.
    if (BN_bn2binpad(r, out, number_bytes) != number_bytes ||
        BN_bn2binpad(s, out + number_bytes, number_bytes) != number_bytes)
        throw std::runtime_error("an ECDSA signature number longer than 32 bytes");
    return raw;
}

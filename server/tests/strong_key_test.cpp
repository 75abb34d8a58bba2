// The strong key and its signature: which keys load, the signature's raw r||s form as
// the client takes it (checked with OpenSSL from that form), and signers of both kinds
// taking turns on threads.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>

#include <memory>
#include <regex>
#include <thread>

#include "server/exchange/answer_signer.h"
#include "server/exchange/strong_keys.h"
#include "server/exchange/strong_signer.h"
#include "server/file_io.h"
#include "support/answer_check.h"
#include "support/test_keys.h"

namespace {

using namespace std::string_literals;

evp_pkey_ptr ec_key(const char* curve) {
    evp_pkey_ptr key(EVP_EC_gen(curve));
    if (!key) throw std::runtime_error("no key on " + std::string(curve));
    return key;
}

TEST(StrongKey, OnlyP256KeysLoad) {
    evp_pkey_ptr rsa = generate_update_key();
    evp_pkey_ptr p384 = ec_key("secp384r1");
    evp_pkey_ptr ed25519(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    ASSERT_TRUE(ed25519);
    struct refused {
        const char* what;
        std::string private_pem, public_pem;
        const char* message;  // part of the reason given
    };
    const std::vector<refused> table = {
        {"RSA key", private_key_pem(*rsa), public_key_pem(*rsa), "not an EC key"},
        {"P-384 key", private_key_pem(*p384), public_key_pem(*p384), "secp384r1, not on P-256"},
        {"Ed25519 key", private_key_pem(*ed25519), public_key_pem(*ed25519), "not an EC key"},
        {"garbage", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", "not a key at all",
         "no key in PEM form"},
        {"nothing", "", "", "no key in PEM form"},
    };
    for (const refused& r : table) {
        SCOPED_TRACE(r.what);
        for (bool private_half : {true, false}) {
            try {
                if (private_half)
                    load_strong_private_key_pem(r.private_pem);
                else
                    load_strong_public_key_pem(r.public_pem);
                ADD_FAILURE() << (private_half ? "private" : "public") << " key loaded";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string::npos, std::string(e.what()).find(r.message)) << e.what();
                EXPECT_NE(std::string::npos, std::string(e.what()).find("strong")) << e.what();
            }
        }
    }
    // A private key is no public key, and the other way round.
    evp_pkey_ptr p256 = generate_strong_key();
    EXPECT_THROW(load_strong_public_key_pem(private_key_pem(*p256)), std::runtime_error);
    EXPECT_THROW(load_strong_private_key_pem(public_key_pem(*p256)), std::runtime_error);
    EXPECT_EQ(1, EVP_PKEY_eq(load_strong_private_key_pem(private_key_pem(*p256)).get(),
                             load_strong_public_key_pem(public_key_pem(*p256)).get()));
    // The RSA key's loader refuses the strong key in turn.
    EXPECT_THROW(load_private_key_pem(private_key_pem(*p256)), std::runtime_error);
}

TEST(StrongKey, DevelopmentPairSignsAndVerifiesFromTheRawForm) {
    const std::string body = "any answer body, as compressed bytes \x01\xff";
    const std::string header = dev_strong_signer().signature_header(body);
    // Standard Base64 of 64 bytes: 86 characters of the alphabet and "==", one line.
    EXPECT_TRUE(std::regex_match(header, std::regex("[A-Za-z0-9+/]{86}==")));
    EXPECT_TRUE(strong_signature_verifies(body, header, dev_strong_public_key()));
    // Every changed byte of the body, and a changed byte of r or of s, fails.
    for (size_t i = 0; i < body.size(); ++i) {
        std::string changed = body;
        changed[i] ^= 0x20;
        EXPECT_FALSE(strong_signature_verifies(changed, header, dev_strong_public_key())) << i;
    }
    std::string raw = *decode_base64(header);
    ASSERT_EQ(64u, raw.size());
    for (size_t at : {size_t(0), size_t(31), size_t(32), size_t(63)}) {
        std::string changed = raw;
        changed[at] ^= 0x01;
        EXPECT_FALSE(strong_signature_verifies(body, base64_encode(changed), dev_strong_public_key())) << at;
    }
    // Another key fails.
    evp_pkey_ptr other = generate_strong_key();
    EXPECT_FALSE(strong_signature_verifies(body, header, *other));
    // ECDSA draws a new nonce each time; both signatures verify.
    const std::string again = dev_strong_signer().signature_header(body);
    EXPECT_NE(header, again);
    EXPECT_TRUE(strong_signature_verifies(body, again, dev_strong_public_key()));
}

// DER of an ECDSA signature with the numbers r and s (big-endian bytes).
std::string der_signature(const std::string& r, const std::string& s) {
    std::unique_ptr<ECDSA_SIG, void (*)(ECDSA_SIG*)> sig(ECDSA_SIG_new(), ECDSA_SIG_free);
    BIGNUM* rn = BN_bin2bn(reinterpret_cast<const unsigned char*>(r.data()), static_cast<int>(r.size()), nullptr);
    BIGNUM* sn = BN_bin2bn(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()), nullptr);
    EXPECT_EQ(1, ECDSA_SIG_set0(sig.get(), rn, sn));
    unsigned char* der = nullptr;
    int size = i2d_ECDSA_SIG(sig.get(), &der);
    std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(size));
    OPENSSL_free(der);
    return out;
}

// Short numbers are padded with leading zeros (about one signature in 128 has an r or
// s below 2^248, so the padding must not be left to chance); long ones are refused.
TEST(StrongKey, DerToRawPadsEachNumberTo32Bytes) {
    const std::string full(32, '\xee');
    struct conversion {
        std::string r, s, raw;
    };
    const std::vector<conversion> table = {
        {full, full, full + full},
        {"\x01", full, std::string(31, '\0') + "\x01" + full},
        {full, "\x02\x03", full + std::string(30, '\0') + "\x02\x03"},
        {"\x7f" + std::string(30, '\x11'), "\x05",
         "\0\x7f"s + std::string(30, '\x11') + std::string(31, '\0') + "\x05"},
    };
    for (const conversion& c : table) EXPECT_EQ(c.raw, ecdsa_der_to_raw(der_signature(c.r, c.s)));
    EXPECT_THROW(ecdsa_der_to_raw(der_signature("\x01" + full, full)), std::runtime_error);  // 33 bytes
    EXPECT_THROW(ecdsa_der_to_raw(der_signature(full, full) + "x"), std::runtime_error);     // trailing byte
    EXPECT_THROW(ecdsa_der_to_raw("not DER"), std::runtime_error);
}

// A server signs each answer with both keys on the same worker thread: the contexts
// each thread keeps prepared must not mix the keys up, also with more signers than it
// keeps contexts for.
TEST(StrongKey, SignersOfBothKindsTakingTurnsSignWithTheirOwnKeys) {
    std::vector<evp_pkey_ptr> rsa_keys, strong_keys;
    std::vector<std::unique_ptr<answer_signer>> rsa;
    std::vector<std::unique_ptr<strong_signer>> strong;
    for (int i = 0; i < 3; ++i) {
        rsa_keys.push_back(generate_update_key());
        rsa.push_back(std::make_unique<answer_signer>(load_private_key_pem(private_key_pem(*rsa_keys.back()))));
        strong_keys.push_back(generate_strong_key());
        strong.push_back(
            std::make_unique<strong_signer>(load_strong_private_key_pem(private_key_pem(*strong_keys.back()))));
    }
    auto check_turns = [&](const std::string& body) {
        for (int turn = 0; turn < 9; ++turn) {
            size_t i = turn % 3, other = (i + 1) % 3;
            std::string r = rsa[i]->signature_header(body), s = strong[i]->signature_header(body);
            EXPECT_TRUE(signature_verifies(body, r, *rsa_keys[i])) << i << ", turn " << turn;
            EXPECT_FALSE(signature_verifies(body, r, *rsa_keys[other])) << i << ", turn " << turn;
            EXPECT_TRUE(strong_signature_verifies(body, s, *strong_keys[i])) << i << ", turn " << turn;
            EXPECT_FALSE(strong_signature_verifies(body, s, *strong_keys[other])) << i << ", turn " << turn;
        }
    };
    check_turns("on the test's thread");
    std::thread other([&] { check_turns("on another thread"); });
    other.join();
}

}  // namespace

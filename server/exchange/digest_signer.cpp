#include "server/exchange/digest_signer.h"

#include <array>
#include <atomic>
#include <stdexcept>

namespace {

struct md_ctx_free {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using md_ctx_ptr = std::unique_ptr<EVP_MD_CTX, md_ctx_free>;

std::atomic<uint64_t> next_signer_id{1};

// Setting up a signing context looks the algorithms up and prepares the key, about a
// fifth of a 512-bit signature's time; copying a prepared one does not. Each thread
// keeps contexts prepared for the signers it signed for last: a server signs every
// answer with two (the RSA and the strong key), which must not push each other out.
struct prepared_context {
    uint64_t signer = 0;
    uint64_t last_use = 0;
    md_ctx_ptr ctx;
};
constexpr size_t prepared_per_thread = 4;

}  // namespace

digest_signer::digest_signer(evp_pkey_ptr private_key, const EVP_MD* digest)
    : m_key(std::move(private_key)), m_digest(digest), m_id(next_signer_id++) {
    if (!m_key) throw std::invalid_argument("a signer needs a key");
}

std::string digest_signer::sign(std::string_view body) const {
    thread_local std::array<prepared_context, prepared_per_thread> prepared;
    thread_local uint64_t uses = 0;
    prepared_context* slot = &prepared[0];
    for (prepared_context& p : prepared) {
        if (p.signer == m_id) {
            slot = &p;
            break;
        }
        if (p.last_use < slot->last_use) slot = &p;  // else the least recently used
    }
    if (slot->signer != m_id) {
        slot->signer = 0;
        slot->ctx.reset(EVP_MD_CTX_new());
        if (!slot->ctx || EVP_DigestSignInit(slot->ctx.get(), nullptr, m_digest, nullptr, m_key.get()) != 1)
            throw std::runtime_error("signing failed");
        slot->signer = m_id;
    }
    slot->last_use = ++uses;
    // Each call signs with its own copy; the key itself is only read.
    md_ctx_ptr ctx(EVP_MD_CTX_new());
    size_t size = static_cast<size_t>(EVP_PKEY_get_size(m_key.get()));
    std::string signature(size, '\0');
    if (!ctx || EVP_MD_CTX_copy_ex(ctx.get(), slot->ctx.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&signature[0]), &size,
                       reinterpret_cast<const unsigned char*>(body.data()), body.size()) != 1)
        throw std::runtime_error("signing failed");
    signature.resize(size);
    return signature;
}

std::string base64_encode(std::string_view bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(written));
    return text;
}

// sendRequest: posts one check, and accepts the answer only with a valid signature
// over the exact body bytes, a valid strong signature where one is sent or required,
// and the echoed replay key.
#include <windows.h>
#include <wincrypt.h>

#include <algorithm>

#include "file_time_win.h"
#include "frame/api/http_client.h"
#include "frame/api/shared_win.h"
#include "frame/bug_check_win.h"
#include "frame/handles_win.h"
#include "frame/service_lookup.h"
#include "protocol/json_parser.h"
#include "protocol/json_writer.h"
#include "protocol/raw_deflate.h"
#include "protocol/transport_formats.h"
#include "protocol/update_protocol.h"
#include "protocol/update_request_document.h"
#include "strong_signature_win.h"
#include "update_check_win.h"
#include "update_endpoint.h"
#include "update_public_key.h"
#include "update_strong_public_key.h"

namespace {

static_assert(sizeof(kUpdatePublicKeyBlob) == 84, "the update key blob is a 512-bit RSA public key blob");
static_assert(sizeof(kUpdateStrongPublicKeys[0]) == 64, "a strong key is a P-256 public point");

// Verifies the RSA/SHA-1 signature (most significant byte first) of the body.
void verify_signature(const std::vector<uint8_t>& body, std::vector<uint8_t> signature) {
    // Declared in this order, the hash and the key go before their provider.
    HCRYPTPROV raw_provider = 0;
    if (!CryptAcquireContextW(&raw_provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        throw_last_error();
    crypt_provider_t provider(raw_provider);
    HCRYPTKEY raw_key = 0;
    if (!CryptImportKey(provider.get(), kUpdatePublicKeyBlob, sizeof kUpdatePublicKeyBlob, 0, 0, &raw_key))
        throw_last_error();
    crypt_key_t key(raw_key);
    HCRYPTHASH raw_hash = 0;
    if (!CryptCreateHash(provider.get(), CALG_SHA1, 0, 0, &raw_hash)) throw_last_error();
    crypt_hash_t hash(raw_hash);
    if (!CryptHashData(hash.get(), body.data(), static_cast<DWORD>(body.size()), 0)) throw_last_error();
    // CryptoAPI takes the signature least significant byte first.
    std::reverse(signature.begin(), signature.end());
    if (!CryptVerifySignatureW(hash.get(), signature.data(), static_cast<DWORD>(signature.size()), key.get(), nullptr,
                               0)) {
        DWORD error = GetLastError();
        if (error == static_cast<DWORD>(NTE_BAD_SIGNATURE))
            throw vellora_io::exception_io_data("Invalid content signature.");
        throw_win32(error);
    }
}

// Checks the strong signature header's value against the body. Answers whether a
// strong signature was checked; throws when one is required and missing, or is sent
// and does not verify.
bool verify_strong_signature(const std::vector<uint8_t>& body, const std::string& header, bool required) {
    if (header.empty()) {
        if (required) throw vellora_io::exception_io_data("Strong content signature not found.");
        return false;
    }
    // A system that cannot check it can only ignore it, unless it is required.
    if (!required && !strong_signatures_checkable()) return false;
    std::optional<std::vector<uint8_t>> signature = decode_signature_base64(header);
    // Any of the embedded strong keys will do: a build carries the next key before
    // the servers change to it.
    if (signature)
        for (const auto& key : kUpdateStrongPublicKeys)
            if (strong_signature_valid(body, *signature, key)) return true;
    throw vellora_io::exception_io_data("Invalid strong content signature.");
}

}  // namespace

JSONValuePtr AUGULT::sendRequest(const JSONValuePtr& request) {
    uCallStackTracker marker("sendRequest");
    service_ptr_t<http_request_post> post;
    {
        service_ptr_t<http_client> client = lookup_exactly_one<http_client>();
        service_ptr_t<http_request> plain = client->create_request("POST");
        post = plain.query<http_request_post>();
        if (!post) throw_bug_check_v2();
    }

    std::string key = replay_key_text(current_file_time());
    set_request_key(*request, key);
    std::string text;
    JSONWrite(*request, text);
    std::vector<uint8_t> compressed = raw_deflate(text);
    post->add_post_data(update_protocol::kRequestField, compressed.data(), compressed.size(), "",
                        update_protocol::kRequestFieldContentType);
    const std::string expected_echo = key + kUpdateEndpointUrl;

    service_ptr_t<vellora_io::readable_stream> response = post->run(kUpdateEndpointUrl, m_abort);
    service_ptr_t<http_reply> reply = response.query<http_reply>();
    if (!reply) throw_bug_check_v2();

    string_sink_std header;
    if (!reply->get_http_header(update_protocol::kSignatureHeader, header) || header.length() == 0)
        throw vellora_io::exception_io_data("Content signature not found.");
    std::optional<std::vector<uint8_t>> signature = decode_signature_base64(header.str());
    if (!signature) throw vellora_io::exception_io_data("Invalid content signature.");

    if (!reply->get_http_header("Content-Length", header))
        throw vellora_io::exception_io_data("Invalid content length.");
    uint32_t length = parse_content_length(header.str());
    std::vector<uint8_t> body;
    try {
        body.resize(length);
    } catch (const std::bad_alloc&) {
        throw vellora_io::exception_io_data("Invalid content length.");
    }
    if (length) response->read_object(body.data(), length, m_abort);

    verify_signature(body, std::move(*signature));
    string_sink_std strong_header;
    if (!reply->get_http_header(update_protocol::kStrongSignatureHeader, strong_header)) strong_header.str().clear();
    if (verify_strong_signature(body, strong_header.str(), m_strong_required)) m_strong_verified = true;
    std::string answer_text = raw_inflate(body.data(), body.size());
    JSONValuePtr answer = JSONParse(answer_text.data(), answer_text.size());

    JSONValuePtr echoed = answer->objectMember(update_protocol::answer::kKey, true);
    if (!echoed || echoed->getString() != expected_echo) throw vellora_io::exception_io_data("Invalid content key.");
    return answer;
}

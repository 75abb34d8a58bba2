#include "server/exchange/update_exchange.h"

#include "protocol/raw_deflate.h"
#include "protocol/update_protocol.h"
#include "server/exchange/request_refusal.h"
#include "server/server_limits.h"

namespace {

namespace protocol = update_protocol;

// Answers are compressed once per check. Level 2 takes about a quarter of the time of
// zlib's usual level 6 on a 200-component answer (31-34 against 120-130 us) for 2.5 %
// more bytes (3401 against 3318; exchange_bench's BM_CompressAnswer).
constexpr int answer_compression_level = 2;

constexpr const char* answer_content_type = "application/octet-stream";

// The length of the unknown member of the inflate-padding fault: repetitive text
// deflates about a thousand to one.
constexpr size_t padding_bytes = 64 * 1024;

// Inflates into `text`, a buffer the caller keeps between checks.
void inflate_field(std::string_view field, std::string& text) {
    switch (raw_inflate_limited(field, server_limits::max_inflated_bytes, text)) {
    case inflate_status::ok: return;
    case inflate_status::too_large:
        throw request_refusal(
            http_status::payload_too_large,
            "the request inflates to more than " + std::to_string(server_limits::max_inflated_bytes) + " bytes");
    case inflate_status::malformed: break;
    }
    throw request_refusal(http_status::bad_request, std::string("the field \"") + protocol::kRequestField +
                                                        "\" is not one complete raw deflate stream");
}

// Faults that change the document before it is written.
answer_alterations document_alterations(test_fault fault) {
    answer_alterations alterations;
    switch (fault) {
    case test_fault::key_without_url: alterations.key_without_url = true; break;
    case test_fault::version_0_9: alterations.version = "0.9"; break;
    case test_fault::version_2_0: alterations.version = "2.0"; break;
    case test_fault::entry_state_4: alterations.extra_entry_state_4 = true; break;
    case test_fault::inflate_padding: alterations.padding_bytes = padding_bytes; break;
    case test_fault::message_not_text: alterations.message_not_text = true; break;
    case test_fault::entry_other_file: alterations.first_file_name_changed = true; break;
    case test_fault::entry_other_version: alterations.first_current_version_changed = true; break;
    case test_fault::entry_extra: alterations.extra_entry = true; break;
    case test_fault::entry_missing: alterations.last_entry_missing = true; break;
    default: break;
    }
    return alterations;
}

// Faults that change what is sent after signing.
void apply_transport_fault(test_fault fault, exchange_result& result) {
    switch (fault) {
    case test_fault::altered_body: result.body[result.body.size() / 2] ^= 0x01; break;
    case test_fault::no_signature: result.signature.reset(); break;
    case test_fault::short_signature: result.signature = result.signature->substr(0, 3); break;
    case test_fault::strong_missing: result.strong_signature.reset(); break;
    case test_fault::strong_malformed:
        if (result.strong_signature) result.strong_signature = "abc";
        break;
    default: break;
    }
}

// The strong-other-key fault's key: another P-256 key, made once per process.
const strong_signer& stranger_signer() {
    static const strong_signer signer(generate_strong_key());
    return signer;
}

// The strong signature header's value, or none without a strong key.
std::optional<std::string> strong_signature(const std::string& body, const exchange_settings& settings) {
    if (!settings.strong) return std::nullopt;
    if (settings.fault == test_fault::strong_other_key) return stranger_signer().signature_header(body);
    if (settings.fault != test_fault::strong_bad_signature) return settings.strong->signature_header(body);
    std::string signature = settings.strong->sign(body);
    signature[signature.size() / 2] ^= 0x01;  // the lowest bit of s's first byte
    return base64_encode(signature);
}

// Releases, when a check ends, the kept buffers it made larger than the bound: a
// hostile check can make an answer of several MiB, which no thread should keep.
struct kept_buffers_bound {
    std::string* buffers[2];
    ~kept_buffers_bound() {
        for (std::string* buffer : buffers)
            if (buffer->capacity() > server_limits::max_kept_buffer_bytes) std::string().swap(*buffer);
    }
};

}  // namespace

exchange_result refusal_result(int status, const std::string& reason) {
    exchange_result result;
    result.status = status;
    result.content_type = "text/plain";
    result.body = reason + "\n";
    result.reason = reason;
    return result;
}

exchange_result answer_update_field(std::string_view field, const catalogue_index& catalogue,
                                    const answer_signer& signer, const exchange_settings& settings) {
    // Each worker thread keeps its buffers: once they have grown to the largest check,
    // answering allocates little beyond the request's own texts.
    thread_local std::string text;
    thread_local std::string compressed;
    kept_buffers_bound bound{{&text, &compressed}};
    update_request request;
    try {
        inflate_field(field, text);
        request = read_update_request(text);
    } catch (const request_refusal& refusal) {
        return refusal_result(refusal.status(), refusal.what());
    }

    exchange_result result;
    result.components = request.components.size();
    if (settings.fault == test_fault::http_500) {
        result.status = http_status::internal_error;
        result.content_type = "text/plain";
        result.body = "test fault http-500\n";
        return result;
    }

    write_answer(request, catalogue, settings.answer, text, document_alterations(settings.fault));
    raw_deflate_reused(text, answer_compression_level, compressed);
    result.status = http_status::ok;
    result.content_type = answer_content_type;
    result.body = compressed;
    result.signature = signer.signature_header(result.body);
    result.strong_signature = strong_signature(result.body, settings);
    // A deliberately broken answer is no check a client would accept.
    if (request.statistics && settings.fault == test_fault::none)
        result.statistics = keep_statistics(*request.statistics);
    apply_transport_fault(settings.fault, result);
    return result;
}

/*
 * Turns one compressed update field into an HTTP result. The field is inflated under a size cap,
 * read into a request and answered from the catalogue. The answer is then written as strict JSON,
 * deflated, and signed over the compressed bytes. Any request_refusal thrown while inflating or
 * reading becomes a plain-text refusal with its status. Test faults from the settings can stop
 * with a 500, change the answer document before it is written, or change the body or signature
 * after signing, and any fault means no statistics are kept.
 */
#include "update_exchange.h"

#include "protocol/raw_deflate.h"
#include "protocol/update_protocol.h"
#include "request_refusal.h"
#include "server_limits.h"
#include "strict_json_text.h"

namespace {

namespace protocol = update_protocol;

// Answers are compressed once per check; level 6 is zlib's usual balance.
constexpr int answer_compression_level = 6;

constexpr const char* answer_content_type = "application/octet-stream";

// The unknown member and its length for the inflate-padding fault: repetitive text
// deflates about a thousand to one.
constexpr const char* padding_member = "padding";
// At about a thousand to one, these 65,536 letters add only tens of bytes to the compressed body
// but their full size once inflated.
constexpr size_t padding_bytes = 64 * 1024;

std::string inflate_field(std::string_view field) {
    std::string text;
    // raw_inflate_limited fills text and reports a complete stream, one over the limit, or a
    // malformed one. Too large maps to 413, and malformed breaks out to the 400 thrown after the
    // switch.
    switch (raw_inflate_limited(field, server_limits::max_inflated_bytes, text)) {
    case inflate_status::ok: return text;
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
void apply_document_fault(test_fault fault, JSONValue& answer, const update_request& request) {
    switch (fault) {
    case test_fault::key_without_url:
        answer.objectSet(protocol::answer::kKey, JSONValue::newString(request.key));
        break;
    case test_fault::version_0_9: answer.objectSet(protocol::answer::kVersion, JSONValue::newString("0.9")); break;
    case test_fault::version_2_0: answer.objectSet(protocol::answer::kVersion, JSONValue::newString("2.0")); break;
    case test_fault::entry_state_4: {
        JSONValuePtr entry = JSONValue::newObject();
        // One state past the last one the protocol knows.
        entry->objectSet(protocol::entry::kState, JSONValue::newInteger(protocol::state_ignored + 1));
        entry->objectSet(protocol::entry::kFileName, JSONValue::newString("test_fault.dll"));
        entry->objectSet(protocol::entry::kName, JSONValue::newString("Test fault"));
        entry->objectSet(protocol::entry::kCurrentVersion, JSONValue::newString("1.0"));
        entry->objectSet(protocol::entry::kVersion, JSONValue::newString("1.1"));
        answer.objectMember(protocol::answer::kUpdates)->arrayAppend(entry);
        break;
    }
    case test_fault::inflate_padding:
        answer.objectSet(padding_member, JSONValue::newString(std::string(padding_bytes, 'x')));
        break;
    default: break;
    }
}

// Faults that change what is sent after signing.
void apply_transport_fault(test_fault fault, exchange_result& result) {
    switch (fault) {
    // Flips the lowest bit of the middle byte after signing, so the signature no longer matches
    // the body it is sent with.
    case test_fault::altered_body: result.body[result.body.size() / 2] ^= 0x01; break;
    case test_fault::no_signature: result.signature.reset(); break;
    // Keeps only the first three characters of the signature header.
    case test_fault::short_signature: result.signature = result.signature->substr(0, 3); break;
    default: break;
    }
}

}  // namespace

// Refusals are plain text: the body is the reason plus a newline, with no signature, no statistics
// and the component count left at its default.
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
    update_request request;
    try {
        // Both inflation and reading throw request_refusal and both are caught here, so only a
        // fully read request goes on to be answered.
        request = read_update_request(inflate_field(field));
    } catch (const request_refusal& refusal) {
        return refusal_result(refusal.status(), refusal.what());
    }

    exchange_result result;
    // Counted before any fault is applied, so even the 500 fault reports how many components the
    // request held.
    result.components = request.components.size();
    // This fault returns before anything is built or signed, so its result has no signature and no
    // statistics.
    if (settings.fault == test_fault::http_500) {
        result.status = http_status::internal_error;
        result.content_type = "text/plain";
        result.body = "test fault http-500\n";
        return result;
    }

    JSONValuePtr answer = build_answer(request, catalogue, settings.answer);
    // Document faults run before serialisation, so the signature covers the faulted document: the
    // client gets a correctly signed but wrong answer.
    apply_document_fault(settings.fault, *answer, request);
    result.status = http_status::ok;
    result.content_type = answer_content_type;
    // The body is the compressed bytes, and the signature below is computed over exactly those
    // bytes rather than over the JSON text.
    result.body = raw_deflate_reused(strict_json_text(*answer), answer_compression_level);
    result.signature = signer.signature_header(result.body);
    // A deliberately broken answer is no check a client would accept.
    if (request.statistics && settings.fault == test_fault::none)
        result.statistics = keep_statistics(*request.statistics);
    // Transport faults run last, so they damage what has already been signed.
    apply_transport_fault(settings.fault, result);
    return result;
}

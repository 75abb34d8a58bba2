// The facts of the update protocol that the notifier and the update server must agree
// on: where a check is posted, how the answer is signed, the documents' member names,
// the protocol version, the trigger codes and the entry states. Portable.
#pragma once

#include <cstdint>

// The protocol version as a literal too, for fixed texts that name it.
#define VL_UPDATE_PROTOCOL_VERSION "1.1"

namespace update_protocol {

// The version the client writes as the request's "v" and the server as the answer's
// "version".
constexpr char kVersion[] = VL_UPDATE_PROTOCOL_VERSION;
// The answer's signature: standard Base64 of the RSA/SHA-1 signature over the exact
// body bytes, most significant byte first.
constexpr char kSignatureHeader[] = "X-VLRAAU-Signature";
// The answer's strong signature, sent beside the first by a server that has a strong
// key: standard Base64 of the 64-byte ECDSA P-256 signature with SHA-256 over the same
// body bytes, r then s, each 32 bytes most significant byte first.
constexpr char kStrongSignatureHeader[] = "X-VLRAAU-Signature-ES256";
constexpr unsigned kStrongSignatureBytes = 64;
// The multipart field that carries the compressed request.
constexpr char kRequestField[] = "d";
constexpr char kRequestFieldContentType[] = "application/octet-stream";
// The path on the update server that answers checks.
constexpr char kCheckPath[] = "/au";
// The public page of the aggregated statistics, on the same server.
constexpr char kStatisticsPagePath[] = "/stats";

// Members of the request document.
namespace request {
constexpr char kVersion[] = "v";
constexpr char kComponents[] = "c";  // [[file name, component name, version], ...]
constexpr char kTrigger[] = "t";
constexpr char kStatistics[] = "s";
constexpr char kKey[] = "key";  // the replay key
}  // namespace request

// What started a check: the request's "t".
enum trigger : int64_t { trigger_automatic = 1, trigger_manual = 2 };

// Members of the answer document.
namespace answer {
constexpr char kKey[] = "key";  // the replay key followed by the endpoint URL
constexpr char kUpdates[] = "updates";
constexpr char kVersion[] = "version";
constexpr char kMessage[] = "message";
}  // namespace answer

// Members of one element of the answer's "updates".
namespace entry {
constexpr char kState[] = "state";
constexpr char kFileName[] = "fileName";
constexpr char kName[] = "name";
constexpr char kCurrentVersion[] = "curVersion";
constexpr char kVersion[] = "version";
constexpr char kVersionDate[] = "versionDate";
constexpr char kAuthor[] = "author";
constexpr char kDetails[] = "details";
constexpr char kLink[] = "link";
constexpr char kIgnoreReason[] = "ignoreReason";
// Set by the client only, never sent: the user hid this update.
constexpr char kHidden[] = "_hidden";
}  // namespace entry

// An entry's "state".
enum entry_state : int64_t { state_unknown = 0, state_latest = 1, state_outdated = 2, state_ignored = 3 };

}  // namespace update_protocol

// Raw deflate (no zlib header, no checksum: window bits -15), the compression of both
// directions of an update check. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kRawDeflateWindowBits = -15;
constexpr int kRawDeflateMemoryLevel = 8;
// The level the client compresses its requests at.
constexpr int kRequestCompressionLevel = 1;

// --- The client's one-shot calls. Failures throw vellora_io::exception_io
// ("Compressor failure.", "Decompressor failure.").

// Compresses at the request level into a buffer sized by zlib's bound, doubling it
// while zlib reports that it needs more room.
std::vector<uint8_t> raw_deflate(const std::string& text);

// Inflates into a buffer the size of the input that doubles while it is full. Bytes
// after the end of the deflate stream are ignored; input that ends before the stream
// does is a failure (it never makes the buffer grow).
std::string raw_inflate(const uint8_t* data, size_t size);

// --- For a server answering many checks: each thread keeps one compressor and one
// decompressor and resets them between uses.

// Compresses `data` as one complete raw deflate stream. Throws std::runtime_error
// when zlib fails (it does not for valid arguments).
std::string raw_deflate_reused(std::string_view data, int level);
// The same into `out`, whose capacity is reused: a caller that keeps `out` between
// calls does not allocate once it has grown to the largest output.
void raw_deflate_reused(std::string_view data, int level, std::string& out);

enum class inflate_status { ok, malformed, too_large };

// Inflates one raw deflate stream that must end exactly at the end of `data`.
// Output beyond `max_output` stops the inflation (too_large) so that a small
// compressed input cannot claim more memory than the limit; a damaged or truncated
// stream, or bytes after its end, give malformed. `out` holds the text only on ok.
inflate_status raw_inflate_limited(std::string_view data, size_t max_output, std::string& out);

/*
 * One-shot raw deflate and inflate for the client. Each call owns a zlib stream through a small
 * wrapper whose destructor ends it, even when a failure throws. Both calls grow their output by
 * doubling while zlib needs room, refuse sizes beyond zlib's 32-bit counters, and cut the buffer
 * to total_out at the end.
 */
#include "protocol/raw_deflate.h"

#include <zlib.h>

#include "frame/api/exceptions.h"

namespace {

// zlib counts in 32-bit units; larger bodies are refused as failures.
constexpr size_t kZlibLimit = 0xFFFFFFFFu;

class deflater {
public:
    deflater() {
        if (deflateInit2(&m_stream, kRequestCompressionLevel, Z_DEFLATED, kRawDeflateWindowBits, kRawDeflateMemoryLevel,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            throw vellora_io::exception_io("Compressor failure.");
    }
    ~deflater() { deflateEnd(&m_stream); }
    z_stream* get() { return &m_stream; }

private:
    // Value-initialised so zalloc, zfree and opaque are null and zlib uses its own allocator.
    z_stream m_stream{};
};

class inflater {
public:
    inflater() {
        if (inflateInit2(&m_stream, kRawDeflateWindowBits) != Z_OK)
            throw vellora_io::exception_io("Decompressor failure.");
    }
    ~inflater() { inflateEnd(&m_stream); }
    z_stream* get() { return &m_stream; }

private:
    z_stream m_stream{};
};

}  // namespace

std::vector<uint8_t> raw_deflate(const std::string& text) {
    if (text.size() > kZlibLimit) throw vellora_io::exception_io("Compressor failure.");
    deflater d;
    z_stream* s = d.get();
    std::vector<uint8_t> out(deflateBound(s, static_cast<uLong>(text.size())));
    s->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s->avail_in = static_cast<uInt>(text.size());
    s->next_out = out.data();
    s->avail_out = static_cast<uInt>(out.size());
    int result = deflate(s, Z_FINISH);
    // With Z_FINISH, Z_OK means the output filled before the stream ended; the bytes already
    // produced are kept, and writing resumes after them.
    while (result == Z_OK) {
        size_t produced = out.size() - s->avail_out;
        if (out.size() * 2 > kZlibLimit) throw vellora_io::exception_io("Compressor failure.");
        out.resize(out.size() * 2);
        s->next_out = out.data() + produced;
        s->avail_out = static_cast<uInt>(out.size() - produced);
        result = deflate(s, Z_FINISH);
    }
    if (result != Z_STREAM_END) throw vellora_io::exception_io("Compressor failure.");
    out.resize(s->total_out);
    return out;
}

std::string raw_inflate(const uint8_t* data, size_t size) {
    if (size > kZlibLimit) throw vellora_io::exception_io("Decompressor failure.");
    inflater i;
    z_stream* s = i.get();
    // At least one byte, so next_out points at room zlib can write into. Example: 100 compressed
    // bytes of a 1000-byte text grow 100, 200, 400, 800, 1600, then are cut to 1000.
    std::string out(size > 0 ? size : 1, '\0');
    s->next_in = const_cast<Bytef*>(data);
    s->avail_in = static_cast<uInt>(size);
    s->next_out = reinterpret_cast<Bytef*>(&out[0]);
    s->avail_out = static_cast<uInt>(out.size());
    int result = inflate(s, Z_FINISH);
    // With Z_FINISH zlib answers Z_BUF_ERROR both when the output is full and when the
    // input ends early; only a full buffer is a reason to grow.
    while (result == Z_BUF_ERROR && s->avail_out == 0) {
        size_t produced = out.size();
        if (out.size() * 2 > kZlibLimit) throw vellora_io::exception_io("Decompressor failure.");
        out.resize(out.size() * 2);
        s->next_out = reinterpret_cast<Bytef*>(&out[produced]);
        s->avail_out = static_cast<uInt>(out.size() - produced);
        result = inflate(s, Z_FINISH);
    }
    // inflate answers Z_STREAM_END even when input is left over, so bytes after the stream are
    // ignored here.
    if (result != Z_STREAM_END) throw vellora_io::exception_io("Decompressor failure.");
    out.resize(s->total_out);
    return out;
}

#include <gtest/gtest.h>
#include <zlib.h>

#include "protocol/raw_deflate.h"
#include "tests/support/deflated_zeros.h"

namespace {

TEST(DeflateCodec, RoundTripAtTheLimit) {
    std::string text(100000, 'a');
    for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
    std::string out;
    EXPECT_EQ(inflate_status::ok, raw_inflate_limited(raw_deflate_reused(text, 1), text.size(), out));
    EXPECT_EQ(text, out);
    EXPECT_EQ(inflate_status::too_large, raw_inflate_limited(raw_deflate_reused(text, 1), text.size() - 1, out));
    EXPECT_TRUE(out.empty());
}

TEST(DeflateCodec, ReusedOutputHoldsOnlyTheLatestStream) {
    // A large text, then smaller ones at other levels, into one buffer: each time the
    // buffer holds exactly the stream of that text, the same bytes as a new buffer.
    std::string large(200000, 'q');
    for (size_t i = 0; i < large.size(); i += 3) large[i] = static_cast<char>(i * 31);
    const struct {
        std::string text;
        int level;
    } cases[] = {{large, 2}, {"{\"key\":\"1\"}", 6}, {"", 1}, {large.substr(0, 5000), 9}};
    std::string reused;
    for (const auto& c : cases) {
        raw_deflate_reused(c.text, c.level, reused);
        EXPECT_EQ(raw_deflate_reused(c.text, c.level), reused) << c.text.size() << " bytes";
        std::string out;
        EXPECT_EQ(inflate_status::ok, raw_inflate_limited(reused, c.text.size(), out)) << c.text.size() << " bytes";
        EXPECT_EQ(c.text, out);
    }
}

TEST(DeflateCodec, DamagedStreamsAreMalformed) {
    std::string stream = raw_deflate_reused("{\"c\":[],\"key\":\"1\",\"t\":1,\"v\":\"1.1\"}", 1);
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"truncated", stream.substr(0, stream.size() - 2)},
        {"bytes after the end", stream + "x"},
        {"a second stream after the end", stream + stream},
        {"not deflate", "hello, this is plain text"},
        {"zlib header", std::string("\x78\x9c", 2) + stream},
        {"reserved block type", std::string("\x07", 1)},
    };
    for (const auto& c : cases) {
        std::string out = "left over";
        EXPECT_EQ(inflate_status::malformed, raw_inflate_limited(c.data, 1 << 20, out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST(DeflateCodec, BombStopsAtTheLimit) {
    // 512 MiB of zeros in about half a megabyte: inflation must stop at the limit
    // instead of producing the whole text.
    std::string bomb = deflated_zeros(size_t(512) << 20);
    ASSERT_LT(bomb.size(), size_t(1) << 20);
    std::string out;
    EXPECT_EQ(inflate_status::too_large, raw_inflate_limited(bomb, size_t(1) << 20, out));
    EXPECT_TRUE(out.empty());
    EXPECT_LE(out.capacity(), size_t(4) << 20);
}

}  // namespace

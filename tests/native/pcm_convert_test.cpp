// Float samples to integer PCM: rounding, clipping, scale, sizes.
#include "host/media/pcm_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame/api/exceptions.h"

TEST(PcmConvert, RoundsClipsAndStoresLittleEndian) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct convert_case {
        const char* name;
        // significant is the number of high bits that carry the value, and the low bits stay zero.
        // In the "12 of 16 bits" case, 1.0 gives 2047 << 4 = 0x7FF0 and 1/2048 gives one step,
        // 0x0010. The 8-bit case is unsigned, offset by 0x80, so 0.5 gives 64 + 128 = 0xC0.
        unsigned bits, significant;
        float scale;
        std::vector<float> in;
        std::vector<uint8_t> expect;
    } cases[] = {
        {"16-bit",
         16,
         16,
         1.0f,
         {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -7.0f, nan},
         {0, 0, 0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x80, 0, 0}},
        {"16-bit rounding to nearest",
         16,
         16,
         1.0f,
         {0.4f / 32768, 0.6f / 32768, -0.6f / 32768},
         {0, 0, 1, 0, 0xFF, 0xFF}},
        {"16-bit halves to even",
         16,
         16,
         1.0f,
         {0.5f / 32768, 1.5f / 32768, 2.5f / 32768, -0.5f / 32768, -1.5f / 32768},
         {0, 0, 2, 0, 2, 0, 0, 0, 0xFE, 0xFF}},
        {"16-bit scale", 16, 16, 0.5f, {1.0f, -1.0f}, {0x00, 0x40, 0x00, 0xC0}},
        {"8-bit unsigned", 8, 8, 1.0f, {0.0f, -1.0f, 1.0f, 0.5f}, {0x80, 0x00, 0xFF, 0xC0}},
        {"24-bit", 24, 24, 1.0f, {0.5f, -1.0f, 2.0f}, {0, 0, 0x40, 0, 0, 0x80, 0xFF, 0xFF, 0x7F}},
        {"32-bit", 32, 32, 1.0f, {0.5f, -1.0f, 1.0f}, {0, 0, 0, 0x40, 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"12 of 16 bits", 16, 12, 1.0f, {0.5f, 1.0f, 1.0f / 2048}, {0x00, 0x40, 0xF0, 0x7F, 0x10, 0x00}},
    };
    for (const convert_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer holds samples times bits/8 bytes, matching the size of the expected vector.
        std::vector<uint8_t> out(c.in.size() * c.bits / 8, 0xAA);
        pcm_convert_to_int(c.in.data(), c.in.size(), c.bits, c.significant, c.scale, out.data());
        EXPECT_EQ(out, c.expect);
    }
}

TEST(PcmConvert, RefusesSizesItDoesNotSupport) {
    float sample = 0;
    uint8_t out[8];
    // Each pair is refused both by the query and by the converter, which throws instead of
    // writing. The eight-byte out has room for one sample of any size tried.
    for (auto [bits, significant] : {std::pair{12u, 12u}, {16u, 0u}, {16u, 17u}, {64u, 64u}, {0u, 0u}}) {
        EXPECT_FALSE(pcm_sizes_supported(bits, significant));
        EXPECT_THROW(pcm_convert_to_int(&sample, 1, bits, significant, 1.0f, out), exception_invalid_params);
    }
    EXPECT_TRUE(pcm_sizes_supported(16, 16));
}

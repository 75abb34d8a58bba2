#include "pcm_convert.h"

#include <cmath>

#include "frame/api/exceptions.h"

bool pcm_sizes_supported(unsigned bits_per_sample, unsigned significant_bits) {
    return (bits_per_sample == 8 || bits_per_sample == 16 || bits_per_sample == 24 || bits_per_sample == 32) &&
           significant_bits >= 1 && significant_bits <= bits_per_sample;
}

namespace {

// Rounds to the nearest whole number, ties to even, for |v| below 2^51: adding and
// taking away 1.5 * 2^52 leaves the nearest whole number under the default rounding
// mode. std::nearbyint does the same but costs about 65 ns a call in the MinGW runtime,
// which made decoding a track to 16-bit PCM several times slower than reading it.
double round_half_to_even(double v) {
    constexpr double kShift = 6755399441055744.0;
    return (v + kShift) - kShift;
}

}  // namespace

void pcm_convert_to_int(const float* samples, size_t count, unsigned bits_per_sample, unsigned significant_bits,
                        float scale, uint8_t* out) {
    if (!pcm_sizes_supported(bits_per_sample, significant_bits)) throw exception_invalid_params();
    // In double, so that 32-bit steps and the clipping bounds are exact.
    const double steps = std::ldexp(1.0, static_cast<int>(significant_bits) - 1);
    const double low = -steps, high = steps - 1;
    const unsigned shift = bits_per_sample - significant_bits, bytes = bits_per_sample / 8;
    for (size_t i = 0; i < count; ++i) {
        double v = static_cast<double>(samples[i]) * scale * steps;
        if (std::isnan(v)) v = 0.0;
        // Clipping to the (whole-number) bounds first rounds to the same result.
        if (v < low) v = low;
        if (v > high) v = high;
        v = round_half_to_even(v);
        int64_t level = static_cast<int64_t>(v) * (int64_t{1} << shift);
        uint32_t word = static_cast<uint32_t>(level);
        if (bits_per_sample == 8) word ^= 0x80;
        for (unsigned b = 0; b < bytes; ++b) *out++ = static_cast<uint8_t>(word >> (8 * b));
    }
}

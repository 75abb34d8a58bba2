// Float samples to integer PCM: multiplied by `scale`, rounded to the nearest step of
// `significant_bits` (no dither), clipped to the range, stored little-endian in
// `bits_per_sample` bits (8: unsigned with 128 as zero, as WAV files hold it; others
// signed); fewer significant bits leave the low bits zero. NaN becomes silence.
// Portable.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether the sizes are supported: 8, 16, 24 or 32 bits, 1 to that many significant.
bool pcm_sizes_supported(unsigned bits_per_sample, unsigned significant_bits);

// Writes `count` samples to `out` (count * bits_per_sample / 8 bytes). Throws
// exception_invalid_params for sizes that are not supported.
void pcm_convert_to_int(const float* samples, size_t count, unsigned bits_per_sample, unsigned significant_bits,
                        float scale, uint8_t* out);

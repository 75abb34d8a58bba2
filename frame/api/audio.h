// Decoded audio as it passes between the host and components: chunks of interleaved
// 32-bit float samples (full scale -1.0 to 1.0), and the host's conversion of a chunk
// to integer PCM. audio_chunk and mem_block_container are interfaces that cross
// modules; the _impl classes hold them in the caller's module.
// Portable: no Windows header.
#pragma once

#include <cstddef>
#include <vector>

#include "service.h"

typedef float audio_sample;

class audio_chunk {
public:
    virtual unsigned get_sample_rate() const = 0;
    virtual unsigned get_channels() const = 0;
    // Samples per channel.
    virtual size_t get_sample_count() const = 0;
    // get_sample_count() * get_channels() samples, channels interleaved.
    virtual const audio_sample* get_data() const = 0;
    // Replaces the content by a copy of `data` (sample_count * channels samples).
    virtual void set_data(const audio_sample* data, size_t sample_count, unsigned channels, unsigned sample_rate) = 0;

protected:
    ~audio_chunk() = default;
};

class audio_chunk_impl final : public audio_chunk {
public:
    unsigned get_sample_rate() const override { return m_rate; }
    unsigned get_channels() const override { return m_channels; }
    size_t get_sample_count() const override { return m_sample_count; }
    const audio_sample* get_data() const override { return m_data.data(); }
    void set_data(const audio_sample* data, size_t sample_count, unsigned channels, unsigned sample_rate) override {
        m_data.assign(data, data + sample_count * channels);
        m_sample_count = sample_count;
        m_channels = channels;
        m_rate = sample_rate;
    }

private:
    std::vector<audio_sample> m_data;
    size_t m_sample_count = 0;
    unsigned m_channels = 0;
    unsigned m_rate = 0;
};

// A growable block of bytes that a callee in another module fills.
class mem_block_container {
public:
    virtual void set_size(size_t bytes) = 0;
    virtual size_t get_size() const = 0;
    virtual void* get_ptr() = 0;

protected:
    ~mem_block_container() = default;
};

class mem_block_container_impl final : public mem_block_container {
public:
    void set_size(size_t bytes) override { m_bytes.resize(bytes); }
    size_t get_size() const override { return m_bytes.size(); }
    void* get_ptr() override { return m_bytes.data(); }

private:
    std::vector<unsigned char> m_bytes;
};

// Converts decoded audio to integer PCM. Any thread.
class pcm_converter : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{61C4E6E4-C31E-4C89-A759-BF0949DFC528}");

    // Writes `chunk` to `out` as little-endian signed integers of `bits_per_sample`
    // bits (8: unsigned, as in WAV files), channels interleaved, with `significant_bits`
    // of them used; samples are multiplied by `scale` and clipped to the range.
    // `dither` adds noise before rounding to fewer bits. Throws
    // exception_invalid_params for a size it does not support.
    virtual void convert_to_int(const audio_chunk& chunk, mem_block_container& out, unsigned bits_per_sample,
                                unsigned significant_bits, bool dither, float scale) = 0;
};

// The encoder's command line for raw PCM input. Portable.
#pragma once

#include <string>
#include <string_view>

// What the decoded stream looked like: the first chunk's format, and whether a later
// chunk changed it.
struct pcm_stream_format {
    unsigned sample_rate = 0;  // 0: no audio was delivered
    unsigned channels = 0;
    bool changed = false;
};

// Whether the encoder can take the stream as raw PCM: some audio, one or two
// channels, one format throughout.
bool encoder_accepts(const pcm_stream_format& format);

// The configured start, then the raw input's true layout (16-bit little-endian
// samples at the rate, mono marked as such: raw input is read as stereo otherwise),
// then the quoted input and output paths.
std::string encoder_command_line(std::string_view configured, const pcm_stream_format& format,
                                 std::string_view pcm_path, std::string_view mp3_path);

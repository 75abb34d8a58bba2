// Decoding a WAV file and converting it to 16-bit PCM, as a send-to-device conversion
// does: throughput, and the process's peak memory after a one-minute and then a
// ten-minute track (the same: the decoder holds one chunk, whatever the length).
//   build/bench/bin/wav_decode_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/media/media_bytes.h"
#include "host/media/pcm_convert.h"
#include "host/media/wav_file.h"

namespace {

// A stereo 16-bit 44100 Hz WAV of `seconds`, written once into the temporary folder.
std::string wav_of_seconds(unsigned seconds) {
    std::string path = "/tmp/wav_decode_bench_" + std::to_string(seconds) + "s_" + std::to_string(getpid()) + ".wav";
    uint32_t data_bytes = seconds * 44100u * 4;
    std::vector<uint8_t> head;
    append_text(head, "RIFF");
    append_le(head, 36 + data_bytes, 4);
    append_text(head, "WAVEfmt ");
    append_le(head, 16, 4);
    append_le(head, 1, 2);
    append_le(head, 2, 2);
    append_le(head, 44100, 4);
    append_le(head, 44100 * 4, 4);
    append_le(head, 4, 2);
    append_le(head, 16, 2);
    append_text(head, "data");
    append_le(head, data_bytes, 4);
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(head.data(), 1, head.size(), out);
    std::vector<uint8_t> second(44100 * 4);
    for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(i * 7);
    for (unsigned s = 0; s < seconds; ++s) std::fwrite(second.data(), 1, second.size(), out);
    std::fclose(out);
    return path;
}

long max_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void decode_to_pcm16(const std::string& path) {
    wav_decoder decoder(path);
    std::vector<float> samples;
    std::vector<uint8_t> pcm;
    while (size_t frames = decoder.read(samples)) {
        pcm.resize(samples.size() * 2);
        pcm_convert_to_int(samples.data(), samples.size(), 16, 16, 1.0f, pcm.data());
        benchmark::DoNotOptimize(pcm.data());
    }
}

void BM_DecodeTrack(benchmark::State& state) {
    std::string path = wav_of_seconds(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) decode_to_pcm16(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 44100 * 4);
    // The process's peak so far: the ten-minute track runs second and may only raise it.
    state.counters["peak_rss_kib"] = static_cast<double>(max_rss_kib());
    std::remove(path.c_str());
}
// A minute and ten minutes: the same memory gain.
BENCHMARK(BM_DecodeTrack)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond);

}  // namespace

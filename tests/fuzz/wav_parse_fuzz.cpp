// Feeds arbitrary bytes to the WAV reader: chunk walk, format, tags (id3 chunk or
// LIST/INFO) and the sample conversion of the data chunk's start. Properties: no crash,
// no exception outside the vellora_io data family.
#include <cstdint>
#include <vector>

#include "frame/api/exceptions.h"
#include "frame/file_info_impl.h"
#include "host/media/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    media_reader file(std::vector<uint8_t>(data, data + size));
    try {
        file_info_impl info;
        wav_read_info(file, info);
        wav_layout layout = wav_read_layout(file);
        size_t frames = static_cast<size_t>(layout.frame_count() < 64 ? layout.frame_count() : 64);
        std::vector<uint8_t> raw = file.read_vector(layout.find("data")->offset, frames * layout.format.block_align);
        std::vector<float> samples(frames * layout.format.channels);
        wav_samples_to_float(layout.format, raw.data(), frames, samples.data());
    } catch (const vellora_io::exception_io_data&) {
    }
    return 0;
}

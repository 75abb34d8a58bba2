/*
 * Implements the host's decoding services. Each input_entry claims a path by its extension alone,
 * compared without regard to ASCII case. Opening a WAV path maps the location to a local file and
 * wraps a wav_decoder in a service. The MP3 entry throws an unsupported-format error after the
 * abort check. A WAV decoder must be initialized for subsong 0 before run, which then hands out
 * chunks until the decoder reads zero frames. PCM conversion sizes the output block and passes the
 * samples to pcm_convert_to_int.
 */
#include "media_input.h"

#include <string>
#include <vector>

#include "frame/ascii_case.h"
#include "frame/service_impl.h"
#include "host/media/flac_file.h"
#include "host/media/pcm_convert.h"
#include "host/media/wav_file.h"
#include "local_filesystem.h"

namespace {

// The local file of a location path; other paths have no handler here.
std::string local_file_of(const char* path) {
    std::string local = local_path_of(path);
    // local_path_of answers an empty string for a path it cannot map, and that case becomes a
    // no-handler error instead of a decoder with an empty file name.
    if (local.empty()) throw vellora_io::exception_io_no_handler_for_path();
    return local;
}

class wav_input_decoder : public input_decoder {
public:
    explicit wav_input_decoder(const std::string& path) : m_decoder(path) {}

    // The flags argument is ignored, and a cancelled open stops before any state changes.
    void initialize(uint32_t subsong, unsigned, abort_callback& abort) override {
        abort.check();
        if (subsong != 0) throw vellora_io::exception_io_data("A WAV file has no subsong " + std::to_string(subsong));
        m_initialized = true;
    }
    bool run(audio_chunk& chunk, abort_callback& abort) override {
        abort.check();
        // Calling run before initialize is a caller error.
        if (!m_initialized) throw exception_bug_check();
        // m_samples is reused as the buffer on every call; zero frames marks the end of the data,
        // and the chunk is then left as it was.
        size_t frames = m_decoder.read(m_samples);
        if (frames == 0) return false;
        const wav_format& format = m_decoder.format();
        chunk.set_data(m_samples.data(), frames, format.channels, format.sample_rate);
        return true;
    }

private:
    wav_decoder m_decoder;
    std::vector<float> m_samples;
    bool m_initialized = false;
};

}  // namespace

// The path is ignored: "WAV" and "Wav" match, and "wave" does not.
bool wav_input_entry::is_our_path(const char*, const char* extension) {
    return ascii_equal_ignoring_case(extension, "wav");
}

void wav_input_entry::open_for_decoding(service_ptr_t<input_decoder>& out, const char* path, abort_callback& abort) {
    abort.check();
    // local_file_of throws before anything is assigned, so `out` stays unchanged for a path that
    // is not local.
    out = service_new<input_decoder, wav_input_decoder>(local_file_of(path));
}

bool flac_input_entry::is_our_path(const char*, const char* extension) {
    return ascii_equal_ignoring_case(extension, "flac");
}

void flac_input_entry::open_for_decoding(service_ptr_t<input_decoder>&, const char*, abort_callback& abort) {
    abort.check();
    flac_refuse_decoding();
}

bool mp3_input_entry::is_our_path(const char*, const char* extension) {
    return ascii_equal_ignoring_case(extension, "mp3");
}

void mp3_input_entry::open_for_decoding(service_ptr_t<input_decoder>&, const char*, abort_callback& abort) {
    abort.check();
    throw vellora_io::exception_io_unsupported_format("MP3 decoding is not supported by this host");
}

void pcm_converter_impl::convert_to_int(const audio_chunk& chunk, mem_block_container& out, unsigned bits_per_sample,
                                        unsigned significant_bits, bool, float scale) {
    // Unsupported size pairs are rejected before `out` is resized, so `out` keeps its old content.
    if (!pcm_sizes_supported(bits_per_sample, significant_bits)) throw exception_invalid_params();
    // The count covers every channel. For example, 1024 stereo frames give 2048 samples, and at 16
    // bits the block is 2048 × 2 = 4096 bytes.
    size_t count = chunk.get_sample_count() * chunk.get_channels();
    out.set_size(count * (bits_per_sample / 8));
    pcm_convert_to_int(chunk.get_data(), count, bits_per_sample, significant_bits, scale,
                       static_cast<uint8_t*>(out.get_ptr()));
}

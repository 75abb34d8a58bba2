// vel_decode_probe: a test component that decodes tracks through the host (see
// decode_probe_api.h).
#include <windows.h>

#include <cstring>
#include <vector>

#include "decode_probe_api.h"
#include "frame/api/input.h"
#include "frame/component_win.h"
#include "frame/componentversion_impl.h"
#include "frame/service_factory.h"
#include "frame/service_lookup.h"

const component_profile g_component_profile = {component_client_version_upkeep, true, nullptr};

namespace {

class decode_probe_impl : public decode_probe {
public:
    void decode_to_pcm16(const char* path, mem_block_container& pcm, unsigned& rate, unsigned& channels,
                         size_t& chunks) override {
        abort_callback_dummy abort;
        service_ptr_t<input_decoder> decoder;
        // Opens the decoder for `path`; any exception from opening, initialising, running or
        // converting leaves decode_to_pcm16 with `pcm` untouched.
        input_entry::g_open_for_decoding(decoder, path, abort);
        // Subsong 0 with no seeking and no looping, so run() returns false once the track's end is
        // reached instead of starting over.
        decoder->initialize(0, input_decoder::flag_no_seeking | input_decoder::flag_no_looping, abort);
        auto converter = lookup_exactly_one<pcm_converter>();
        audio_chunk_impl chunk;
        mem_block_container_impl converted;
        std::vector<unsigned char> all;
        chunks = 0;
        while (decoder->run(chunk, abort)) {
            // Only the first chunk sets `rate` and `channels`; if a later chunk changes format,
            // the reported values do not follow.
            if (chunks++ == 0) {
                rate = chunk.get_sample_rate();
                channels = chunk.get_channels();
            }
            converter->convert_to_int(chunk, converted, 16, 16, false, 1.0f);
            auto* bytes = static_cast<unsigned char*>(converted.get_ptr());
            // The byte count is samples × channels × 2 bytes per 16-bit sample: 1024 stereo
            // samples give 4096 bytes.
            all.insert(all.end(), bytes, bytes + chunk.get_sample_count() * chunk.get_channels() * 2);
        }
        // `pcm` is written once, after decoding ends; the memcpy is skipped when no chunk came,
        // since `all.data()` may then be null.
        pcm.set_size(all.size());
        if (!all.empty()) std::memcpy(pcm.get_ptr(), all.data(), all.size());
    }
};

service_factory_single_t<decode_probe_impl, decode_probe> g_decode_probe;
componentversion_impl_simple_factory g_version_record("Decode probe", "0.1", "Test component: decoding.");

}  // namespace

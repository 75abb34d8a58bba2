// The decode probe component's service: decodes a track from inside a real component
// DLL, through the frame's input_entry::g_open_for_decoding and the host's decoders
// and PCM conversion, as a send-to-device conversion does.
#pragma once

#include <cstddef>

#include "frame/api/audio.h"
#include "frame/api/service.h"

class decode_probe : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{3C8B1E52-9A47-4F06-B1D3-7E25C94A0F18}");

    // Opens `path` for decoding, initialises subsong 0 with flags 3, runs to the end and
    // appends each chunk converted to 16-bit PCM to `pcm`. `rate` and `channels` are the
    // first chunk's, `chunks` the number delivered. Exceptions leave this call.
    virtual void decode_to_pcm16(const char* path, mem_block_container& pcm, unsigned& rate, unsigned& channels,
                                 size_t& chunks) = 0;
};

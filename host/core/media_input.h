// The host's decoding services: the input_entry of WAV files (decoded through
// host/media), of FLAC and MP3 files (claimed, so that they can be added to playlists,
// but decoding refused), and the PCM conversion service.
// Any thread; each decoder on one thread at a time.
#pragma once

#include "frame/api/audio.h"
#include "frame/api/input.h"

class wav_input_entry : public input_entry {
public:
    bool is_our_path(const char* path, const char* extension) override;
    void open_for_decoding(service_ptr_t<input_decoder>& out, const char* path, abort_callback& abort) override;
};

class flac_input_entry : public input_entry {
public:
    bool is_our_path(const char* path, const char* extension) override;
    void open_for_decoding(service_ptr_t<input_decoder>& out, const char* path, abort_callback& abort) override;
};

// MP3 files are listed, named and tagged, but this host has no MP3 decoder: decoding is
// refused with "MP3 decoding is not supported by this host".
class mp3_input_entry : public input_entry {
public:
    bool is_our_path(const char* path, const char* extension) override;
    void open_for_decoding(service_ptr_t<input_decoder>& out, const char* path, abort_callback& abort) override;
};

// Rounds to the nearest step and clips; the host does not dither, so `dither` changes
// nothing.
class pcm_converter_impl : public pcm_converter {
public:
    void convert_to_int(const audio_chunk& chunk, mem_block_container& out, unsigned bits_per_sample,
                        unsigned significant_bits, bool dither, float scale) override;
};

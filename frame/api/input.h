// Decoding: input_entry services claim the files they can read and open decoders
// for them. Decoders deliver audio_chunks in order. Failures are vellora_io
// exceptions (an unreadable or unsupported file: exception_io_data and family).
// Any thread, one decoder per thread at a time. Portable: no Windows header.
#pragma once

#include <cstdint>

#include "audio.h"
#include "io.h"
#include "service.h"

class input_decoder : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{2E7A4C53-8B16-4D0F-A9C1-63F5B07D2E48}");

    enum : unsigned {
        flag_no_seeking = 1,  // the caller plays the stream once, start to end
        flag_no_looping = 2,  // the caller wants the end of the stream, not a loop
    };

    // Prepares the subsong for decoding from its start; `flags` from above.
    virtual void initialize(uint32_t subsong, unsigned flags, abort_callback& abort) = 0;
    // Fills `chunk` with the next part of the stream; answers false (and leaves
    // `chunk` alone) at the end.
    virtual bool run(audio_chunk& chunk, abort_callback& abort) = 0;
};

class input_entry : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{B9C1E254-07AD-4E3F-8F66-D41A2C95B371}");

    // Whether this entry reads the file; `extension` is the path's file-name
    // extension without the dot (may be empty).
    virtual bool is_our_path(const char* path, const char* extension) = 0;
    // Opens `path` for decoding. Throws exception_io... when it cannot.
    virtual void open_for_decoding(service_ptr_t<input_decoder>& out, const char* path, abort_callback& abort) = 0;

    // The decoder of the first entry that claims `path`; none claiming it throws
    // vellora_io::exception_io_unsupported_format. Defined by the component frame.
    static void g_open_for_decoding(service_ptr_t<input_decoder>& out, const char* path, abort_callback& abort);
};

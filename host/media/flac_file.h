// FLAC files: STREAMINFO (sample rate, channels, bits, length) and the Vorbis comment
// block read; tags written as a new Vorbis comment block (other metadata blocks, such
// as pictures, kept); no decoding. An ID3v2 tag before the stream is skipped. Bad input
// throws vellora_io::exception_io_data or its family. Portable.
#pragma once

#include <string>

#include "frame/api/file_info.h"
#include "media_file.h"

void flac_read_info(media_reader& file, file_info& out);

// Atomic: on failure the file is as it was.
void flac_write_tags(const std::string& path, const file_info& info);

// What decoders of FLAC files throw: this host has no FLAC decoder.
[[noreturn]] void flac_refuse_decoding();

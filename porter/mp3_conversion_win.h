// MP3 conversion of a run's tracks through the external encoder: the host decodes,
// the raw PCM goes to a temporary file, the encoder makes the MP3, which gets the
// source's tags and takes the source's place. Main thread; blocks while the encoder
// runs. Host failures (a track that cannot be decoded) are exceptions that end the
// run; encoder failures keep the source with a warning line.
#pragma once

#include <string>
#include <vector>

#include "frame/api/metadb_handle.h"

using track_vector = std::vector<service_ptr_t<metadb_handle>>;

// When some track is not an MP3 file, asks the user; on Yes converts each of them in
// place. Temporary files (PCM, then MP3, per conversion) are appended to
// `temporary_files` as soon as they exist. Answers whether the user agreed.
bool offer_and_convert(track_vector& working, std::vector<std::string>& temporary_files);

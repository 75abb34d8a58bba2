// MP3 conversion of a run's tracks through the external encoder: the host decodes,
// the raw PCM goes to a temporary file, the encoder makes the MP3, which gets the
// source's tags and takes the source's place. Main thread, which handles its messages
// while the encoders run. Host failures (a track that cannot be decoded) are exceptions that end the
// run; encoder failures keep the source with a warning line.
#pragma once

#include <string>
#include <vector>

#include "frame/api/metadb_handle.h"

using track_vector = std::vector<service_ptr_t<metadb_handle>>;

enum class conversion_outcome {
    none,       // nothing to convert, or the user declined: the list is as it was
    converted,  // every track converted that could be (failures keep the source)
    cancelled,  // the user cancelled in the progress window: the run must end
};

// When some track is not an MP3 file, asks the user; on Yes converts each of them in
// place, with a progress window that can cancel, several encoders at once, console
// lines in track order. Temporary files (PCM, then MP3, per conversion) are appended
// to `temporary_files` as soon as they are named.
conversion_outcome offer_and_convert(track_vector& working, std::vector<std::string>& temporary_files);

/*
 * Decides whether a decoded stream can go to the encoder as raw PCM, and builds the encoder's
 * command line for it.
 */
#include "encoder_command.h"

bool encoder_accepts(const pcm_stream_format& format) {
    return format.sample_rate > 0 && (format.channels == 1 || format.channels == 2) && !format.changed;
}

std::string encoder_command_line(std::string_view configured, const pcm_stream_format& format,
                                 std::string_view pcm_path, std::string_view mp3_path) {
    std::string line(configured);
    line += " --little-endian -r -s ";
    line += std::to_string(format.sample_rate);
    // Only mono adds "-m m"; stereo relies on the raw-input default.
    if (format.channels == 1) line += " -m m";
    line += " \"";
    line += pcm_path;
    line += "\" \"";
    line += mp3_path;
    line += "\"";
    return line;
}

#include "mp3_conversion_win.h"

#include <windows.h>

#include "conversion_question.h"
#include "encoder_command.h"
#include "encoder_process_win.h"
#include "file_extension.h"
#include "frame/api/audio.h"
#include "frame/api/input.h"
#include "frame/api/metadb.h"
#include "frame/api/shared_win.h"
#include "frame/api/tag_writer_win.h"
#include "frame/component_win.h"
#include "frame/console.h"
#include "frame/file_info_impl.h"
#include "frame/filesystem_helpers.h"
#include "frame/handles_win.h"
#include "frame/service_lookup.h"
#include "frame/utf16_win.h"
#include "porter_settings.h"
#include "warning_line.h"

namespace {

bool is_mp3(metadb_handle& track) { return stricmp_utf8(location_extension(track.get_path()).c_str(), "mp3") == 0; }

std::string system_message(DWORD code) {
    string_sink_std text;
    if (!uFormatSystemErrorMessage(text, code)) return "error " + std::to_string(code);
    return text.str();
}

// Decodes `track` into `pcm_path` as raw 16-bit PCM. Answers the stream's format, or
// nothing (with a warning) when the file cannot be written or the encoder could not
// take the stream; decoding stops there.
bool decode_to_pcm(metadb_handle& track, const std::string& pcm_path, const std::string& display,
                   pcm_stream_format& format) {
    abort_callback_dummy abort;
    service_ptr_t<input_decoder> decoder;
    {
        uCallStackTracker marker("input_entry::g_open_for_decoding");
        input_entry::g_open_for_decoding(decoder, track.get_path(), abort);
    }
    {
        uCallStackTracker marker("input_decoder::initialize");
        decoder->initialize(track.get_subsong_index(), input_decoder::flag_no_seeking | input_decoder::flag_no_looping,
                            abort);
    }
    file_handle_t file(CreateFileW(utf8_to_wide(pcm_path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        print_warning("cannot write the temporary file " + pcm_path + " (" + system_message(GetLastError()) + "); " +
                      display + " is copied unconverted");
        return false;
    }
    service_ptr_t<pcm_converter> converter = lookup_exactly_one<pcm_converter>();
    audio_chunk_impl chunk;
    mem_block_container_impl pcm;
    for (bool first = true;; first = false) {
        {
            uCallStackTracker marker("input_decoder::run");
            if (!decoder->run(chunk, abort)) break;
        }
        if (first) {
            format.sample_rate = chunk.get_sample_rate();
            format.channels = chunk.get_channels();
        } else if (chunk.get_sample_rate() != format.sample_rate || chunk.get_channels() != format.channels) {
            format.changed = true;
        }
        if (!encoder_accepts(format)) break;
        converter->convert_to_int(chunk, pcm, 16, 16, false, 1.0f);
        const size_t bytes = chunk.get_sample_count() * chunk.get_channels() * 2;
        DWORD written = 0;
        if (bytes > pcm.get_size() ||
            !WriteFile(file.get(), pcm.get_ptr(), static_cast<DWORD>(bytes), &written, nullptr) || written != bytes) {
            print_warning("cannot write the temporary file " + pcm_path + "; " + display + " is copied unconverted");
            return false;
        }
    }
    if (encoder_accepts(format)) return true;
    if (format.sample_rate == 0)
        print_warning(display + " decodes to no audio; it is copied unconverted");
    else if (format.changed)
        print_warning(display + " changes its sample rate or channels mid-stream; it is copied unconverted");
    else
        print_warning(display + " has " + std::to_string(format.channels) +
                      " channels, more than the encoder takes; it is copied unconverted");
    return false;
}

bool file_has_content(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return GetFileAttributesExW(utf8_to_wide(path).c_str(), GetFileExInfoStandard, &data) &&
           (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

// Converts one track; answers the MP3's handle, or the source's when conversion
// failed (with a warning line).
service_ptr_t<metadb_handle> convert_one(const service_ptr_t<metadb_handle>& source,
                                         std::vector<std::string>& temporary_files) {
    const std::string display = filesystem_helpers::g_get_display_path(source->get_path());
    string_sink_std folder, pcm_path;
    if (!uGetTempPath(folder) || !uGetTempFileName(folder.get_ptr(), "SDV_", 0, pcm_path)) {
        print_warning("cannot create a temporary file; " + display + " is copied unconverted");
        return source;
    }
    const std::string mp3_path = pcm_path.str() + ".mp3";
    temporary_files.push_back(pcm_path.str());
    temporary_files.push_back(mp3_path);

    console::print("Decoding " + display + " => " + pcm_path.str());
    pcm_stream_format format;
    if (!decode_to_pcm(*source, pcm_path.str(), display, format)) return source;

    console::print("Encoding " + pcm_path.str() + " => " + mp3_path);
    const std::string line = encoder_command_line(cfg_encoder_command_line.get(), format, pcm_path.str(), mp3_path);
    encoder_outcome outcome = run_encoder(line);
    if (!outcome.started)
        console::print("vel_porter: Creating lame encoder process failed: " + system_message(outcome.start_error));
    console::print("Running: " + line);
    if (!outcome.started) {
        print_warning("the encoder did not start; " + display + " is copied unconverted");
        return source;
    }
    if (outcome.exit_code != 0) {
        print_warning("the encoder ended with exit code " + std::to_string(outcome.exit_code) + "; " + display +
                      " is copied unconverted");
        return source;
    }
    if (!file_has_content(mp3_path)) {
        print_warning("the encoder made no MP3; " + display + " is copied unconverted");
        return source;
    }

    service_ptr_t<metadb_handle> converted;
    lookup_exactly_one<metadb>()->handle_create(converted, make_playable_location(mp3_path.c_str(), 0));
    file_info_impl source_info, converted_info;
    converted->get_info(converted_info);
    source->get_info(source_info);
    converted_info.copy_meta(source_info);
    lookup_exactly_one<tag_writer>()->update_info(converted.get_ptr(), converted_info,
                                                  component::api()->get_main_window(), true);
    return converted;
}

}  // namespace

bool offer_and_convert(track_vector& working, std::vector<std::string>& temporary_files) {
    track_vector candidates;
    std::vector<std::string> locations;
    for (const service_ptr_t<metadb_handle>& track : working) {
        if (is_mp3(*track)) continue;
        candidates.push_back(track);
        locations.emplace_back(track->get_path());
    }
    if (candidates.empty()) return false;
    if (uMessageBox(component::api()->get_main_window(), conversion_question(locations).c_str(), "vel_porter",
                    MB_YESNO) != IDYES)
        return false;

    for (service_ptr_t<metadb_handle>& track : working) {
        bool candidate = false;
        for (const service_ptr_t<metadb_handle>& c : candidates)
            candidate = candidate || c.get_ptr() == track.get_ptr();
        if (candidate) track = convert_one(track, temporary_files);
    }
    console::print("Conversion Complete");
    return true;
}

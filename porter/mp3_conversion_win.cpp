#include "mp3_conversion_win.h"

#include <windows.h>

#include <exception>
#include <functional>

#include "conversion_question.h"
#include "conversion_schedule.h"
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
#include "progress_window_win.h"
#include "warning_line.h"

namespace {

// Between decoded chunks the thread's messages are handled this often.
constexpr DWORD kPumpIntervalMs = 15;

bool is_mp3(metadb_handle& track) { return stricmp_utf8(location_extension(track.get_path()).c_str(), "mp3") == 0; }

std::string system_message(DWORD code) {
    string_sink_std text;
    if (!uFormatSystemErrorMessage(text, code)) return "error " + std::to_string(code);
    return text.str();
}

// One track's conversion. Its console lines are held until the track is released, so
// that they come out in track order whatever order the encoders end in.
struct conversion_job {
    size_t position = 0;  // in the working list
    service_ptr_t<metadb_handle> source;
    std::string display;
    std::string pcm_path, mp3_path, command_line;
    std::vector<std::string> lines;
    kernel_handle_t encoder;  // while it runs
    bool converted = false;   // an MP3 is there to take the source's place

    void print(std::string line) { lines.push_back(std::move(line)); }
    void warn(const std::string& text) { lines.push_back(warning_text(text)); }
};

enum class decode_result { ready, failed, cancelled };

// Decodes the job's track into its PCM file as raw 16-bit PCM, calling `keep_going`
// between chunks (it handles messages and answers false once the user cancelled).
// Answers failed (with a warning) when the file cannot be written or the encoder could
// not take the stream; decoding stops there.
decode_result decode_to_pcm(conversion_job& job, pcm_stream_format& format, const std::function<bool()>& keep_going) {
    abort_callback_dummy abort;
    service_ptr_t<input_decoder> decoder;
    {
        uCallStackTracker marker("input_entry::g_open_for_decoding");
        input_entry::g_open_for_decoding(decoder, job.source->get_path(), abort);
    }
    {
        uCallStackTracker marker("input_decoder::initialize");
        decoder->initialize(job.source->get_subsong_index(),
                            input_decoder::flag_no_seeking | input_decoder::flag_no_looping, abort);
    }
    file_handle_t file(CreateFileW(utf8_to_wide(job.pcm_path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        job.warn("cannot write the temporary file " + job.pcm_path + " (" + system_message(GetLastError()) + "); " +
                 job.display + " is copied unconverted");
        return decode_result::failed;
    }
    service_ptr_t<pcm_converter> converter = lookup_exactly_one<pcm_converter>();
    audio_chunk_impl chunk;
    mem_block_container_impl pcm;
    DWORD last_pump = GetTickCount();
    for (bool first = true;; first = false) {
        if (GetTickCount() - last_pump >= kPumpIntervalMs) {
            if (!keep_going()) return decode_result::cancelled;
            last_pump = GetTickCount();
        }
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
            job.warn("cannot write the temporary file " + job.pcm_path + " (" + system_message(GetLastError()) + "); " +
                     job.display + " is copied unconverted");
            return decode_result::failed;
        }
    }
    if (encoder_accepts(format)) return decode_result::ready;
    if (format.sample_rate == 0)
        job.warn(job.display + " decodes to no audio; it is copied unconverted");
    else if (format.changed)
        job.warn(job.display + " changes its sample rate or channels mid-stream; it is copied unconverted");
    else
        job.warn(job.display + " has " + std::to_string(format.channels) +
                 " channels, more than the encoder takes; it is copied unconverted");
    return decode_result::failed;
}

bool file_has_content(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return GetFileAttributesExW(utf8_to_wide(path).c_str(), GetFileExInfoStandard, &data) &&
           (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

// Names the job's temporary files and decodes its track into the first. The files go
// on the run's list as soon as they are named.
decode_result prepare_and_decode(conversion_job& job, std::vector<std::string>& temporary_files,
                                 const std::function<bool()>& keep_going) {
    string_sink_std folder, pcm_path;
    if (!uGetTempPath(folder) || !uGetTempFileName(folder.get_ptr(), "SDV_", 0, pcm_path)) {
        job.warn("cannot create a temporary file (" + system_message(GetLastError()) + "); " + job.display +
                 " is copied unconverted");
        return decode_result::failed;
    }
    job.pcm_path = pcm_path.str();
    job.mp3_path = job.pcm_path + ".mp3";
    temporary_files.push_back(job.pcm_path);
    temporary_files.push_back(job.mp3_path);

    job.print("Decoding " + job.display + " => " + job.pcm_path);
    pcm_stream_format format;
    const decode_result result = decode_to_pcm(job, format, keep_going);
    if (result != decode_result::ready) return result;
    job.print("Encoding " + job.pcm_path + " => " + job.mp3_path);
    job.command_line = encoder_command_line(cfg_encoder_command_line.get(), format, job.pcm_path, job.mp3_path);
    return result;
}

// Starts the job's encoder; answers false (the track is finished, unconverted) when it
// cannot start.
bool start_job_encoder(conversion_job& job) {
    DWORD error = 0;
    job.encoder = start_encoder(job.command_line, error);
    if (job.encoder) return true;
    job.print("vel_porter: Creating lame encoder process failed: " + system_message(error));
    job.print("Running: " + job.command_line);
    job.warn("the encoder did not start; " + job.display + " is copied unconverted");
    return false;
}

// The job's encoder has ended: what it made decides whether the MP3 takes the source's
// place. Its raw PCM is no longer needed: deleted at once, so that the temporary
// space stays bounded by the tracks in flight (the file stays on the run's list).
void finish_job_encoder(conversion_job& job) {
    DWORD exit_code = 0;
    GetExitCodeProcess(job.encoder.get(), &exit_code);
    job.encoder.reset();
    uDeleteFile(job.pcm_path.c_str());
    job.print("Running: " + job.command_line);
    if (exit_code != 0)
        job.warn("the encoder ended with exit code " + std::to_string(exit_code) + "; " + job.display +
                 " is copied unconverted");
    else if (!file_has_content(job.mp3_path))
        job.warn("the encoder made no MP3; " + job.display + " is copied unconverted");
    else
        job.converted = true;
}

// Prints the job's lines and, when it made an MP3, gives it the source's tags and puts
// it in the source's place.
void release_job(conversion_job& job, track_vector& working) {
    for (const std::string& line : job.lines) console::print(line);
    job.lines.clear();
    if (!job.converted) return;
    service_ptr_t<metadb_handle> converted;
    lookup_exactly_one<metadb>()->handle_create(converted, make_playable_location(job.mp3_path.c_str(), 0));
    file_info_impl source_info, converted_info;
    converted->get_info(converted_info);
    job.source->get_info(source_info);
    converted_info.copy_meta(source_info);
    lookup_exactly_one<tag_writer>()->update_info(converted.get_ptr(), converted_info,
                                                  component::api()->get_main_window(), true);
    working[job.position] = converted;
}

// Ends every encoder still running, however the conversion ends.
class running_encoders_ended {
public:
    explicit running_encoders_ended(std::vector<conversion_job>& jobs) : m_jobs(jobs) {}
    ~running_encoders_ended() {
        for (conversion_job& job : m_jobs) end_encoder(job.encoder);
    }
    running_encoders_ended(const running_encoders_ended&) = delete;
    running_encoders_ended& operator=(const running_encoders_ended&) = delete;

private:
    std::vector<conversion_job>& m_jobs;
};

unsigned encoders_at_once() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    wchar_t forced[16] = L"";
    const DWORD n = GetEnvironmentVariableW(utf8_to_wide(kEncodersVariable).c_str(), forced, 16);
    const std::string forced_text = n > 0 && n < 16 ? wide_to_utf8(forced) : std::string();
    return encoder_limit(system.dwNumberOfProcessors, n > 0 && n < 16 ? forced_text.c_str() : nullptr);
}

// Converts the jobs' tracks: decoding on this thread, one track at a time, while up to
// encoders_at_once() encoders run; each finished track released in track order. Answers
// false when the user cancelled (the running encoders are then ended, nothing else is
// released). A host error while decoding lets the encoders already given a track
// finish and their tracks be released, then goes on as an exception.
bool convert_all(std::vector<conversion_job>& jobs, track_vector& working, std::vector<std::string>& temporary_files) {
    running_encoders_ended ended_on_exit(jobs);
    progress_window progress(component::api()->get_main_window());
    conversion_schedule schedule(jobs.size(), encoders_at_once());
    const auto show_progress = [&] {
        const size_t shown = schedule.shown();
        if (shown < jobs.size()) progress.show(shown + 1, jobs.size(), jobs[shown].display, schedule.released());
    };
    const auto keep_going = [&] {
        progress.pump();
        return !progress.cancelled();
    };
    show_progress();

    std::exception_ptr decode_error;
    size_t failed_track = jobs.size();
    for (;;) {
        if (!keep_going()) return false;
        if (!decode_error && schedule.should_decode()) {
            conversion_job& job = jobs[schedule.next_to_decode()];
            decode_result result = decode_result::failed;
            try {
                result = prepare_and_decode(job, temporary_files, keep_going);
            } catch (...) {
                decode_error = std::current_exception();
                failed_track = schedule.next_to_decode();
                continue;
            }
            if (result == decode_result::cancelled) return false;
            schedule.decoded(result == decode_result::ready);
        } else if (schedule.can_start_encoder()) {
            const size_t track = schedule.start_encoder();
            if (!start_job_encoder(jobs[track])) schedule.encoder_ended(track);
        } else if (schedule.running() > 0) {
            std::vector<HANDLE> processes;
            std::vector<size_t> tracks;
            for (size_t i = 0; i < jobs.size(); ++i) {
                if (!jobs[i].encoder) continue;
                processes.push_back(jobs[i].encoder.get());
                tracks.push_back(i);
            }
            const size_t ended = wait_for_encoder_or_message(processes);
            if (ended < tracks.size()) {
                finish_job_encoder(jobs[tracks[ended]]);
                schedule.encoder_ended(tracks[ended]);
            }
        } else {
            break;  // all done, or a decoding error and nothing left running
        }
        const std::vector<size_t> released = schedule.release();
        for (size_t track : released) release_job(jobs[track], working);
        if (!released.empty()) show_progress();
    }
    if (decode_error) {
        // What the failed track printed, as a one-at-a-time run would have shown it.
        for (const std::string& line : jobs[failed_track].lines) console::print(line);
        std::rethrow_exception(decode_error);
    }
    return true;
}

}  // namespace

conversion_outcome offer_and_convert(track_vector& working, std::vector<std::string>& temporary_files) {
    track_vector candidates;
    std::vector<std::string> locations;
    for (const service_ptr_t<metadb_handle>& track : working) {
        if (is_mp3(*track)) continue;
        candidates.push_back(track);
        locations.emplace_back(track->get_path());
    }
    if (candidates.empty()) return conversion_outcome::none;
    if (uMessageBox(component::api()->get_main_window(), conversion_question(locations).c_str(), "vel_porter",
                    MB_YESNO) != IDYES)
        return conversion_outcome::none;

    // A track that occurs twice is converted twice.
    std::vector<conversion_job> jobs;
    for (size_t i = 0; i < working.size(); ++i) {
        bool candidate = false;
        for (const service_ptr_t<metadb_handle>& c : candidates)
            candidate = candidate || c.get_ptr() == working[i].get_ptr();
        if (!candidate) continue;
        conversion_job job;
        job.position = i;
        job.source = working[i];
        job.display = filesystem_helpers::g_get_display_path(working[i]->get_path());
        jobs.push_back(std::move(job));
    }
    if (!convert_all(jobs, working, temporary_files)) return conversion_outcome::cancelled;
    console::print("Conversion Complete");
    return conversion_outcome::converted;
}

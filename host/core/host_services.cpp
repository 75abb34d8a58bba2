/*
 * Builds every host service from the run's options and registers each one in the registry under
 * its interface's class GUID. The HTTP client takes its address mappings and time-outs from the
 * options. The save-file asker, the playlist-export command and the tag writer report through
 * console lines that go to the console service. Construction order follows the header's member
 * order, so the console exists before anything that prints to it.
 */
#include "host_services.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "host_version.h"

namespace {

// Mapping texts that do not parse are dropped without a report; the others keep their command-line
// order.
std::vector<http_host_mapping> http_mappings_of(const host_options& options) {
    std::vector<http_host_mapping> mappings;
    for (const std::wstring& text : options.http_mappings) {
        http_host_mapping mapping;
        if (parse_http_host_mapping(text, mapping)) mappings.push_back(mapping);
    }
    return mappings;
}

http_timeouts http_timeouts_of(const host_options& options) {
    // A time-out of 0 keeps the defaults of http_timeouts; any other value becomes the limit of
    // every step.
    return options.http_timeout_ms ? http_timeouts::all(options.http_timeout_ms) : http_timeouts();
}

}  // namespace

host_services::host_services(const host_options& options, std::function<HWND()> main_window)
    : m_http(http_mappings_of(options), http_timeouts_of(options)),
      m_save_asker(options.script_dialogs,
                   std::deque<std::wstring>(options.save_as_answers.begin(), options.save_as_answers.end()),
                   console_line()),
      m_playlist_export(m_save_asker, std::move(main_window), console_line()),
      m_tag_writer(m_tracks, console_line()) {
    m_registry.add_instance(console_receiver::class_guid, &m_console);
    m_registry.add_instance(main_thread_callback_manager::class_guid, &m_callbacks);
    m_registry.add_instance(modeless_dialog_manager::class_guid, &m_dialogs);
    m_registry.add_instance(host_version_text::class_guid, &m_version_text);
    m_registry.add_instance(http_client::class_guid, &m_http);
    m_registry.add_instance(filesystem::class_guid, &m_local_files);
    m_registry.add_instance(library_manager::class_guid, &m_library);
    m_registry.add_instance(playlist_manager::class_guid, &m_playlists);
    m_registry.add_instance(titleformat_compiler::class_guid, &m_titleformat);
    m_registry.add_instance(contextmenu_item::class_guid, &m_playlist_export);
    m_registry.add_instance(metadb::class_guid, &m_metadb);
    m_registry.add_instance(tag_writer::class_guid, &m_tag_writer);
    // The wav, flac and mp3 inputs are three instances registered under the same input_entry GUID.
    m_registry.add_instance(input_entry::class_guid, &m_wav_input);
    m_registry.add_instance(input_entry::class_guid, &m_flac_input);
    m_registry.add_instance(input_entry::class_guid, &m_mp3_input);
    m_registry.add_instance(pcm_converter::class_guid, &m_pcm_converter);
    register_host_version_records(m_registry);
}

report_line host_services::console_line() {
    // The lambda captures `this`, so a line function made here must not outlive this object.
    return [this](const std::string& line) { m_console.print(line); };
}

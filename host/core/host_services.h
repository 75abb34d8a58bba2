// The services the host offers its components, owned and registered in one place: the
// console, main-thread callbacks, modeless dialogs, version text, HTTP, local files,
// the track database with the media library and playlists, title formatting, the
// playlist-export command, the tag writer, decoding and PCM conversion, and the host's
// own version records. Main thread, unless a service says otherwise.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "frame/service_factory.h"
#include "guarded_call.h"
#include "host_console.h"
#include "host_http.h"
#include "host_options.h"
#include "host_ui_services.h"
#include "local_filesystem.h"
#include "media_collection.h"
#include "media_input.h"
#include "media_services.h"
#include "playlist_export_command.h"
#include "save_file_dialog.h"
#include "service_registry.h"
#include "titleformat_service.h"
#include "track_database.h"
#include "track_services.h"

class host_services {
public:
    // Makes every service and registers it. `main_window` answers the window that owns
    // the services' dialogs (nullptr while there is none).
    host_services(const host_options& options, std::function<HWND()> main_window);
    host_services(const host_services&) = delete;
    host_services& operator=(const host_services&) = delete;

    service_registry& registry() { return m_registry; }
    host_console_impl& console() { return m_console; }
    main_thread_callback_manager_impl& callbacks() { return m_callbacks; }
    modeless_dialog_manager_impl& dialogs() { return m_dialogs; }
    http_client_impl& http() { return m_http; }
    track_database& tracks() { return m_tracks; }
    media_collection& media() { return m_media; }

private:
    // Writes a console line.
    report_line console_line();

    service_impl_single_t<host_console_impl> m_console;
    service_impl_single_t<main_thread_callback_manager_impl> m_callbacks;
    service_impl_single_t<modeless_dialog_manager_impl> m_dialogs;
    service_impl_single_t<host_version_text_impl> m_version_text;
    service_impl_single_t<local_filesystem> m_local_files;
    service_impl_single_t<http_client_impl> m_http;
    track_database m_tracks;
    media_collection m_media{m_tracks};
    service_impl_single_t<library_manager_impl> m_library{m_media};
    service_impl_single_t<playlist_manager_impl> m_playlists{m_media};
    service_impl_single_t<titleformat_compiler_impl> m_titleformat;
    save_file_asker m_save_asker;
    service_impl_single_t<playlist_export_command> m_playlist_export;
    service_impl_single_t<metadb_impl> m_metadb{m_tracks};
    service_impl_single_t<tag_writer_impl> m_tag_writer;
    service_impl_single_t<wav_input_entry> m_wav_input;
    service_impl_single_t<flac_input_entry> m_flac_input;
    service_impl_single_t<mp3_input_entry> m_mp3_input;
    service_impl_single_t<pcm_converter_impl> m_pcm_converter;
    // Last, so that it forgets the services before they go.
    service_registry m_registry;
};

// AUULD::Install: writes the update log page, opens it and the components folder,
// and closes the list dialog.
#include "frame/api/shared_win.h"
#include "frame/bug_check_win.h"
#include "frame/component_win.h"
#include "frame/console.h"
#include "frame/filesystem_helpers.h"
#include "link_policy.h"
#include "notice_box_win.h"
#include "protocol/transport_formats.h"
#include "update_list_dialog_win.h"
#include "update_log_page.h"
#include "upkeep/checking/check_schedule.h"
#include "upkeep/checking/file_time_win.h"
#include "upkeep/settings/upkeep_settings.h"

namespace {

// Text of the notice shown before the hand-off. There the user may cancel, or tick the box that
// stops it from being shown again.
const char kNotice[] =
    "The application will now open a web page with several links to websites from which you should download and "
    "install the updated versions of the components you chose.\nFor convenience, Vellora's components folder, where "
    "the component files should be put to, will be opened as well.\nNote you will have to shut down Vellora while "
    "updating the component files.";

// Writes the page into the temporary folder; answers its path.
std::string write_log_page(const std::string& page, uint64_t now) {
    // The page goes to the user's temporary folder. Its name carries replay_key_text of the same
    // `now` that Install uses for the page's timestamp. A failure to find the folder, open the
    // file or write it throws, and Install reports it.
    string_sink_std folder;
    if (!uGetTempPath(folder)) throw_last_error();
    std::string path = folder.str() + "vlra-au-" + replay_key_text(now) + ".html";
    abort_callback_dummy abort;
    service_ptr_t<vellora_io::file> file =
        filesystem_helpers::g_open(path.c_str(), filesystem::open_mode_write_new, abort);
    file->write(page.data(), page.size(), abort);
    return path;
}

}  // namespace

void AUULD::Install() {
    uCallStackTracker marker("AUULD::Install");
    HWND dialog = handle();
    upkeep_settings& settings = settings_in_use();
    if (!settings.install_notice_off()) {
        notice_box_result notice =
            AUNoticeBox(dialog, "Tendwell", kNotice, LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_INFORMATION)));
        // Cancel ends Install before anything is written, and the dialog stays open.
        if (notice.button == IDCANCEL) return;
        // The don't-show choice is saved only when the box was really shown and the user ticked
        // it.
        if (notice.button != notice_box_not_shown && notice.dont_show) settings.set_install_notice_off(true);
    }
    // One time value feeds both the page's timestamp (the first 16 characters of format_timestamp)
    // and the file's name.
    const uint64_t now = current_file_time();
    std::string path;
    std::vector<refused_download_link> refused;
    try {
        std::string page = build_update_log_page(m_model.entries(), m_model.skip_flags(),
                                                 format_timestamp(now).substr(0, 16), &refused);
        path = write_log_page(page, now);
    } catch (const std::exception& e) {
        std::string text = std::string("Could not save log:\r\n") + e.what();
        uMessageBox(dialog, text.c_str(), "Error", MB_OK | MB_ICONERROR);
        return;
    }
    // One line for each link the page that the user now opens does not offer.
    for (const refused_download_link& link : refused)
        console::print(refused_download_link_line(link.file_name, link.link));
    HWND main_window = component::api()->get_main_window();
    // The page opens first, then the folder that holds the component's own module file.
    uShellExecute(main_window, "open", path.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
    string_sink_std module_path;
    uGetModuleFileName(component::module_handle(), module_path);
    uShellExecute(main_window, "open", module_folder_of(module_path.str()).c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
    // Destroying the window ends the dialog, and its object then deletes itself through
    // on_window_gone.
    DestroyWindow(dialog);
}

/*
 * Provides one context-menu command, at index 0 under "Playlist". Every entry point ends in run:
 * the node's execute, item_execute_simple and context_command. run asks for a file through the
 * save dialog, collects each track's display path and, where info exists, its length, artist and
 * title. It then builds M3U8 text for the chosen destination and writes it, replacing the file.
 * Display queries hide the command for an empty selection, and a failed write goes to the console
 * and a message box.
 */
#include "playlist_export_command.h"

#include <utility>
#include <vector>

#include "atomic_file.h"
#include "frame/api/shared_win.h"
#include "frame/file_info_impl.h"
#include "frame/service_impl.h"
#include "frame/utf16_win.h"
#include "m3u8_writer.h"
#include "track_formatting.h"

namespace {

constexpr const char* kName = "Export as M3U8...";
constexpr const char* kPopupPath = "Playlist";
constexpr const char* kDescription = "Writes the tracks to an M3U8 playlist file.";
constexpr const char* kCaption = "Export as M3U8";

// The command's one node: runs the command for the selection it was made for.
class export_node : public contextmenu_item_node {
public:
    explicit export_node(playlist_export_command& command) : m_command(command) {}

    t_type get_type() override { return type_command; }
    bool get_display_data(string_sink& name, unsigned& display_flags, const metadb_handle_list& data,
                          const guid&) override {
        // Answering false keeps the entry out of the menu when nothing is selected.
        if (data.get_count() == 0) return false;
        name.set_string(kName);
        display_flags = 0;
        return true;
    }
    size_t get_children_count() override { return 0; }
    service_ptr_t<contextmenu_item_node> get_child(size_t) override { return nullptr; }
    // The node has a null GUID, which item_execute_simple also accepts as the command itself.
    guid get_guid() override { return guid(); }
    void execute(const metadb_handle_list& data, const guid&) override { m_command.run(data); }
    bool get_description(string_sink& out) override {
        out.set_string(kDescription);
        return true;
    }
    bool is_mappable_shortcut() override { return true; }

private:
    playlist_export_command& m_command;
};

// All values of a field, joined as title formatting joins them.
std::string field_text(const file_info& info, const char* name) {
    std::string text;
    size_t field = info.meta_find(name);
    // meta_find answers an index at or beyond the count for a missing field, which gives an empty
    // string.
    if (field >= info.meta_get_count()) return text;
    // For example, the artist values "A" and "B" give "A, B".
    for (size_t i = 0; i < info.meta_enum_value_count(field); ++i) {
        if (i) text += ", ";
        text += info.meta_enum_value(field, i);
    }
    return text;
}

std::string folder_of(const std::string& path) {
    // Both separators count: "C:\Music\a.wav" gives "C:\Music", and a bare file name gives an
    // empty folder.
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

}  // namespace

playlist_export_command::playlist_export_command(save_file_asker& asker, std::function<HWND()> owner, report_line print)
    : m_asker(asker), m_owner(std::move(owner)), m_print(std::move(print)) {}

service_ptr_t<contextmenu_item_node> playlist_export_command::instantiate_item(unsigned index,
                                                                               const metadb_handle_list& data,
                                                                               const guid&) {
    // Only index 0 exists, and no node is made for an empty selection.
    if (index != 0 || data.get_count() == 0) return nullptr;
    return service_new<contextmenu_item_node, export_node>(*this);
}

// Any other index gets the null GUID.
guid playlist_export_command::get_item_guid(unsigned index) { return index == 0 ? command_guid : guid(); }

void playlist_export_command::get_item_name(unsigned index, string_sink& out) {
    out.set_string(index == 0 ? kName : "");
}

void playlist_export_command::get_item_default_path(unsigned index, string_sink& out) {
    out.set_string(index == 0 ? kPopupPath : "");
}

bool playlist_export_command::get_item_description(unsigned index, string_sink& out) {
    if (index != 0) return false;
    out.set_string(kDescription);
    return true;
}

void playlist_export_command::item_execute_simple(unsigned index, const guid& subcommand,
                                                  const metadb_handle_list& data, const guid&) {
    // Accepts a null GUID or command_guid as the command itself; any other sub-command is ignored.
    if (index != 0 || (subcommand != guid() && subcommand != command_guid)) return;
    run(data);
}

bool playlist_export_command::item_get_display_data(unsigned index, const metadb_handle_list& data, string_sink& out,
                                                    unsigned& display_flags, const guid&) {
    if (index != 0 || data.get_count() == 0) return false;
    out.set_string(kName);
    display_flags = 0;
    return true;
}

void playlist_export_command::context_command(unsigned index, const metadb_handle_list& data, const guid&) {
    if (index == 0) run(data);
}

bool playlist_export_command::context_get_display(unsigned index, const metadb_handle_list& data, string_sink& out,
                                                  unsigned& display_flags, const guid& caller) {
    // Delegating keeps both display paths in agreement.
    return item_get_display_data(index, data, out, display_flags, caller);
}

void playlist_export_command::run(const metadb_handle_list& data) {
    if (data.get_count() == 0) return;

    // The dialog opens where the first track lies: a playlist beside the tracks lists
    // them by relative paths.
    std::string first = track_display_path(data.get_item(0)->get_path());
    save_file_request request;
    request.title = utf8_to_wide(kCaption);
    request.filter_name = L"M3U8 playlists (*.m3u8)";
    request.extension = L"m3u8";
    request.initial_folder = utf8_to_wide(folder_of(first));
    request.initial_file_name = L"playlist.m3u8";
    // The same owner is used for the dialog and for any error box that follows.
    HWND owner = m_owner();
    std::wstring chosen;
    // A cancelled dialog ends the run with nothing written.
    if (!m_asker.ask(owner, request, chosen)) return;

    std::vector<m3u8_track> tracks;
    tracks.reserve(data.get_count());
    for (size_t i = 0; i < data.get_count(); ++i) {
        metadb_handle* handle = data.get_item(i);
        m3u8_track track;
        track.path = track_display_path(handle->get_path());
        file_info_impl info;
        // When get_info fails, `described` stays false and the other fields keep their defaults.
        if (handle->get_info(info)) {
            track.described = true;
            track.seconds = info.get_length();
            track.artist = field_text(info, "artist");
            track.title = field_text(info, "title");
        }
        tracks.push_back(std::move(track));
    }

    std::string path = wide_to_utf8(chosen);
    // The destination path goes in as well, so the text is built for the place where it will be
    // written.
    std::string text = m3u8_text(path, tracks);
    // Each failure line goes to the console and to an error box owned by the same window.
    auto shown = [&](const std::string& line) {
        m_print(line);
        uMessageBox(owner, line.c_str(), kCaption, MB_OK | MB_ICONERROR);
    };
    // A false answer ends the run without the success line.
    if (!guarded_call(shown, "Could not write the playlist " + path,
                      [&] { write_file_replacing(chosen, text.data(), text.size()); }))
        return;
    // The count equals the selection's size, because every handle became one track.
    m_print("Playlist written: " + path + " (" + std::to_string(tracks.size()) + " tracks)");
}

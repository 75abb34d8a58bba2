// vel_context_probe: a test component that offers one contextmenu_item with commands
// of every shape the host's context menu places. Every command is hidden for an empty
// selection; running one prints "context probe: NAME on P1 | P2 | ..." with the paths
// of the tracks it was given (NAME as below).
//
//   index  name          popup path     what
//   0      Plain         (none)         prints
//   1      Deep          Probe/Nested   prints
//   2      Dynamic       Probe          a popup node: "First" (prints "Dynamic/First"),
//                                       a separator, "Hidden" (its display query says
//                                       no), "Disabled" (display flag disabled),
//                                       "Checked" (flag checked, prints
//                                       "Dynamic/Checked"), and a popup "More" with
//                                       "Inner" (prints "Dynamic/More/Inner")
//   3      Fails         Probe          throws std::runtime_error "the probe's command
//                                       failed on purpose"
//   4      Ask           Probe          asks "Go on?" (caption "Context probe", yes and
//                                       no) through uMessageBox, prints "Ask answered
//                                       yes" or "no"
//   5      Dialog...     Probe          opens the modal dialog "Context probe dialog"
//                                       (OK, Cancel) and prints "Dialog... closed with
//                                       OK" or "Cancel"
//   6      Never shown   (none)         its display query always says no
//   7      Unshowable    Probe/Broken   shown, but asking for its node throws
//                                       std::runtime_error "the probe's command
//                                       cannot be shown"
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "context_probe_dialog_ids.h"
#include "frame/api/contextmenu.h"
#include "frame/api/shared_win.h"
#include "frame/component_win.h"
#include "frame/componentversion_impl.h"
#include "frame/console.h"
#include "frame/dialog_window_win.h"
#include "frame/service_factory.h"
#include "frame/service_impl.h"

const component_profile g_component_profile = {component_client_version_upkeep, true, nullptr};

namespace {

constexpr guid kFirst = guid::parse("{5B1E7A20-3C4D-4E8F-9A0B-1C2D3E4F5A61}");
constexpr guid kChecked = guid::parse("{5B1E7A20-3C4D-4E8F-9A0B-1C2D3E4F5A62}");
constexpr guid kInner = guid::parse("{5B1E7A20-3C4D-4E8F-9A0B-1C2D3E4F5A63}");
constexpr guid kDisabled = guid::parse("{5B1E7A20-3C4D-4E8F-9A0B-1C2D3E4F5A64}");

void print_run(const std::string& name, const metadb_handle_list& data) {
    std::string line = "context probe: " + name + " on";
    for (size_t i = 0; i < data.get_count(); ++i) line += std::string(i ? " | " : " ") + data.get_item(i)->get_path();
    console::print(line);
}

// A node of the dynamic popup: a command with a sub-command GUID, a popup of
// children, or a separator.
class probe_node : public contextmenu_item_node {
public:
    probe_node(t_type type, std::string name, unsigned flags, bool shown, guid id)
        : m_type(type), m_name(std::move(name)), m_flags(flags), m_shown(shown), m_guid(id) {}

    void add_child(service_ptr_t<contextmenu_item_node> child) { m_children.push_back(std::move(child)); }

    t_type get_type() override { return m_type; }
    bool get_display_data(string_sink& name, unsigned& display_flags, const metadb_handle_list&, const guid&) override {
        name.set_string(m_name);
        display_flags = m_flags;
        return m_shown;
    }
    size_t get_children_count() override { return m_children.size(); }
    service_ptr_t<contextmenu_item_node> get_child(size_t index) override {
        return index < m_children.size() ? m_children[index] : nullptr;
    }
    guid get_guid() override { return m_guid; }
    void execute(const metadb_handle_list& data, const guid&) override { print_run("node " + m_name, data); }
    bool get_description(string_sink&) override { return false; }
    bool is_mappable_shortcut() override { return false; }

private:
    t_type m_type;
    std::string m_name;
    unsigned m_flags;
    bool m_shown;
    guid m_guid;
    std::vector<service_ptr_t<contextmenu_item_node>> m_children;
};

service_ptr_t<contextmenu_item_node> node(contextmenu_item_node::t_type type, const char* name, unsigned flags = 0,
                                          bool shown = true, guid id = guid{}) {
    return service_new<contextmenu_item_node, probe_node>(type, name, flags, shown, id);
}

service_ptr_t<contextmenu_item_node> dynamic_popup() {
    auto popup = service_new<probe_node, probe_node>(contextmenu_item_node::type_popup, "Dynamic", 0u, true, guid{});
    popup->add_child(node(contextmenu_item_node::type_command, "First", 0, true, kFirst));
    popup->add_child(node(contextmenu_item_node::type_separator, ""));
    popup->add_child(node(contextmenu_item_node::type_command, "Hidden", 0, false, kDisabled));
    popup->add_child(
        node(contextmenu_item_node::type_command, "Disabled", contextmenu_flags::disabled, true, kDisabled));
    popup->add_child(node(contextmenu_item_node::type_command, "Checked", contextmenu_flags::checked, true, kChecked));
    auto more = service_new<probe_node, probe_node>(contextmenu_item_node::type_popup, "More", 0u, true, guid{});
    more->add_child(node(contextmenu_item_node::type_command, "Inner", 0, true, kInner));
    popup->add_child(more);
    return popup;
}

class probe_dialog : public dialog_window {
public:
    INT_PTR run(HWND owner) { return run_modal(component::module_handle(), IDD_CONTEXT_PROBE, owner); }

private:
    INT_PTR on_message(UINT message, WPARAM wparam, LPARAM) override {
        if (message == WM_INITDIALOG) return TRUE;
        if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
            EndDialog(handle(), LOWORD(wparam));
            return TRUE;
        }
        return FALSE;
    }
};

struct command_row {
    const char* name;
    const char* path;
};
constexpr command_row kCommands[] = {
    {"Plain", ""},    {"Deep", "Probe/Nested"}, {"Dynamic", "Probe"}, {"Fails", "Probe"},
    {"Ask", "Probe"}, {"Dialog...", "Probe"},   {"Never shown", ""},  {"Unshowable", "Probe/Broken"}};
constexpr unsigned kCommandCount = sizeof kCommands / sizeof kCommands[0];
enum : unsigned { plain, deep, dynamic, fails, ask, dialog, never_shown, unshowable };

class context_probe : public contextmenu_item {
public:
    unsigned get_num_items() override { return kCommandCount; }
    service_ptr_t<contextmenu_item_node> instantiate_item(unsigned index, const metadb_handle_list&,
                                                          const guid&) override {
        if (index == dynamic) return dynamic_popup();
        if (index == unshowable) throw std::runtime_error("the probe's command cannot be shown");
        if (index >= kCommandCount) return nullptr;
        return node(contextmenu_item_node::type_command, kCommands[index].name);
    }
    guid get_item_guid(unsigned index) override {
        guid id = guid::parse("{5B1E7A20-3C4D-4E8F-9A0B-1C2D3E4F5A00}");
        id.data4[7] = static_cast<uint8_t>(index);
        return index < kCommandCount ? id : guid{};
    }
    void get_item_name(unsigned index, string_sink& out) override {
        if (index < kCommandCount) out.set_string(kCommands[index].name);
    }
    void get_item_default_path(unsigned index, string_sink& out) override {
        out.set_string(index < kCommandCount ? kCommands[index].path : "");
    }
    bool get_item_description(unsigned, string_sink&) override { return false; }
    unsigned get_item_code(unsigned) override { return 0; }
    void item_execute_simple(unsigned index, const guid& subcommand, const metadb_handle_list& data,
                             const guid&) override {
        if (index == dynamic) {
            if (subcommand == kFirst) print_run("Dynamic/First", data);
            if (subcommand == kChecked) print_run("Dynamic/Checked", data);
            if (subcommand == kInner) print_run("Dynamic/More/Inner", data);
            if (subcommand == kDisabled) print_run("Dynamic/Disabled", data);
            return;
        }
        if (subcommand.is_null()) context_command(index, data, guid{});
    }
    bool item_is_mappable_shortcut(unsigned) override { return true; }
    bool item_get_display_data(unsigned index, const metadb_handle_list& data, string_sink& out,
                               unsigned& display_flags, const guid& caller) override {
        return context_get_display(index, data, out, display_flags, caller);
    }
    void context_command(unsigned index, const metadb_handle_list& data, const guid&) override {
        HWND owner = component::api()->get_main_window();
        switch (index) {
        case plain:
        case deep: print_run(kCommands[index].name, data); break;
        case fails: throw std::runtime_error("the probe's command failed on purpose");
        case ask: {
            int answer = uMessageBox(owner, "Go on?", "Context probe", MB_YESNO | MB_ICONQUESTION);
            console::print(std::string("context probe: Ask answered ") + (answer == IDYES ? "yes" : "no"));
            break;
        }
        case dialog: {
            probe_dialog box;
            INT_PTR result = box.run(owner);
            console::print(std::string("context probe: Dialog... closed with ") + (result == IDOK       ? "OK"
                                                                                   : result == IDCANCEL ? "Cancel"
                                                                                                        : "an error"));
            break;
        }
        default: break;
        }
    }
    bool context_get_display(unsigned index, const metadb_handle_list& data, string_sink& out, unsigned& display_flags,
                             const guid&) override {
        if (index >= kCommandCount || index == never_shown || data.get_count() == 0) return false;
        out.set_string(kCommands[index].name);
        display_flags = 0;
        return true;
    }
};

service_factory_single_t<context_probe, contextmenu_item> g_context_probe;
componentversion_impl_simple_factory g_version_record("Context probe", "0.1", "Test component: context-menu commands.");

}  // namespace

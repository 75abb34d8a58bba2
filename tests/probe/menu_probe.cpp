// vel_menu_probe: a test component with context-menu commands, built on the frame's
// contextmenu_item_simple as any component's commands can be. Each command prints
// "menu probe: NAME on N track(s)" and the tracks' paths when run.
//
// "Menu probe/Print" {5E0C1B7A-3F42-4D8E-9A61-2B7C9D4E8F10}
// "Menu probe/" followed by a name of 1100 "x"s {5E0C1B7A-3F42-4D8E-9A61-2B7C9D4E8F11}:
//   a display path longer than 1023 UTF-16 units.
#include <string>

#include "frame/component_win.h"
#include "frame/componentversion_impl.h"
#include "frame/console.h"
#include "frame/contextmenu_item_simple.h"
#include "frame/service_factory.h"

const component_profile g_component_profile = {component_client_version_porter, false, nullptr};

namespace {

const std::string kLongName(1100, 'x');

class probe_commands : public contextmenu_item_simple {
public:
    unsigned get_num_items() override { return 2; }
    guid get_item_guid(unsigned index) override {
        return index == 0 ? guid::parse("{5E0C1B7A-3F42-4D8E-9A61-2B7C9D4E8F10}")
                          : guid::parse("{5E0C1B7A-3F42-4D8E-9A61-2B7C9D4E8F11}");
    }
    void get_item_name(unsigned index, string_sink& out) override {
        out.set_string(index == 0 ? std::string("Print") : kLongName);
    }
    void get_item_default_path(unsigned, string_sink& out) override { out.set_string("Menu probe"); }
    bool get_item_description(unsigned, string_sink&) override { return false; }
    unsigned get_item_code(unsigned) override { return 0; }
    bool item_is_mappable_shortcut(unsigned) override { return false; }
    void context_command(unsigned index, const metadb_handle_list& data, const guid&) override {
        string_sink_std name;
        get_item_name(index, name);
        console::print("menu probe: " + name.str() + " on " + std::to_string(data.get_count()) + " track(s)");
        for (size_t i = 0; i < data.get_count(); ++i)
            console::print(std::string("menu probe: ") + data.get_item(i)->get_path());
    }
};

service_factory_single_t<probe_commands, contextmenu_item> g_commands;
componentversion_impl_simple_factory g_version("Menu probe", "0.1", "Context-menu commands for tests.");

}  // namespace

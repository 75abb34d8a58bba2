// sendtodevice_context: the "Send to Device" popup of the host's context menu for
// tracks, with "Default" and "Select...". One static instance for the component's life.
#include "frame/contextmenu_item_simple.h"
#include "frame/service_factory.h"
#include "transfer_run_win.h"

namespace {

// One menu item: its GUID, its name inside the popup and its description.
struct command {
    guid id;
    const char* name;
    const char* description;
};

// The order matters: context_command maps index 0 to run_mode::first_line and index 1 to
// run_mode::ask.
const command kCommands[] = {
    {guid::parse("{9AEDBAC1-D218-4004-9F92-E220C5B1B375}"), "Default", "Easy copy to device"},
    {guid::parse("{AFB58E16-9163-4608-AD3C-EA5C0CBF1572}"), "Select...",
     "Easy copy to device.  Optionally allows export of m3u"},
};
constexpr unsigned kCount = sizeof kCommands / sizeof kCommands[0];

class sendtodevice_context : public contextmenu_item_simple {
public:
    unsigned get_num_items() override { return kCount; }
    // An index past the table answers the zero GUID, and the name and path getters leave the sink
    // untouched.
    guid get_item_guid(unsigned index) override { return index < kCount ? kCommands[index].id : guid{}; }
    void get_item_name(unsigned index, string_sink& out) override {
        if (index < kCount) out.set_string(kCommands[index].name);
    }
    void get_item_default_path(unsigned index, string_sink& out) override {
        // Every item gets the same default path, which puts both under one popup.
        if (index < kCount) out.set_string("Send to Device");
    }
    bool get_item_description(unsigned index, string_sink& out) override {
        if (index >= kCount) return false;
        out.set_string(kCommands[index].description);
        return true;
    }
    unsigned get_item_code(unsigned) override { return 2; }
    bool item_is_mappable_shortcut(unsigned) override { return true; }
    // The caller GUID is ignored; any index other than 0 or 1 does nothing.
    void context_command(unsigned index, const metadb_handle_list& data, const guid&) override {
        if (index == 0) send_to_device(data, run_mode::first_line);
        if (index == 1) send_to_device(data, run_mode::ask);
    }
};

// One instance, registered as a context-menu item.
service_factory_single_t<sendtodevice_context, contextmenu_item> g_context;

}  // namespace

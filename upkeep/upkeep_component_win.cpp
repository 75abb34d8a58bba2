// What makes vel_upkeep a component: its frame profile, version record, file-name
// check, signal handlers, and its start and stop.
#include "frame/api/initquit.h"
#include "frame/component_win.h"
#include "frame/componentversion_impl.h"
#include "frame/service_factory.h"
#include "frame/signal_handler_win.h"
#include "protocol/update_protocol.h"
#include "upkeep/checking/update_check_notify_win.h"
#include "upkeep/checking/update_manager_win.h"
#include "upkeep/settings/config_settings.h"
#include "upkeep_ui_win.h"

namespace {

config_settings g_settings;
upkeep_windows g_windows;

// When the services end, a running check's worker must be done before the host may
// unload the notifier; then nothing reaches the windows or the settings any more.
void on_services_ending() {
    AUM::instance().wait_for_running_check();
    connect_update_check_notify(nullptr);
    connect_upkeep_settings(nullptr);
}

}  // namespace

const component_profile g_component_profile = {component_client_version_upkeep, true, &on_services_ending};

namespace {

constexpr char kAbout[] =
    "Automatically notifies the user about available updates of installed components and Vellora itself.\n"
    "See \"Preferences > Tools > Tendwell\".\n"
    "Protocol version: " VL_UPDATE_PROTOCOL_VERSION "\n" __DATE__ " " __TIME__;

// The component's start and stop, in this order: the windows reach the stored
// settings, the checking side reaches the windows, then the update manager starts
// (its first check may open a window at once). Stopping stops the update manager; the
// connections stay until the services end, as a stopped check still reports back.
class upkeep_start_stop : public initquit {
public:
    void on_init() override {
        connect_upkeep_settings(&g_settings);
        connect_update_check_notify(&g_windows);
        AUM::instance().start();
    }
    void on_quit() override { AUM::instance().stop(); }
};

service_factory_single_t<upkeep_start_stop> g_start_stop;
service_factory_single_t<componentversion_impl_simple> g_version_record("Tendwell", "1", kAbout);
service_factory_single_t<component_file_check_impl> g_file_check("vel_upkeep.dll");

struct signal_handler_installer {
    signal_handler_installer() { install_signal_handlers(); }
} g_signal_handler_installer;

}  // namespace

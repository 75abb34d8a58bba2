/*
 * Adds a dialog window to, or removes it from, the single registered modeless_dialog_manager. Any
 * std::exception from finding that service or from the change is swallowed.
 */
#include "frame/modeless_dialog_win.h"

#include <exception>

#include "frame/api/ui_services_win.h"
#include "frame/service_lookup.h"

namespace {

template <class Change>
void change_registry(Change&& change) {
    try {
        change(*lookup_exactly_one<modeless_dialog_manager>());
    } catch (const std::exception&) {
    }
}

}  // namespace

void register_modeless_dialog(HWND window) {
    change_registry([&](modeless_dialog_manager& registry) { registry.add(window); });
}

void unregister_modeless_dialog(HWND window) {
    change_registry([&](modeless_dialog_manager& registry) { registry.remove(window); });
}

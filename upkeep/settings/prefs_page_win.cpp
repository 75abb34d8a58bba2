// AUPrefsPage: the update notifier's preferences page, "Tendwell" under the host's
// "Tools" branch. One static service answering all three revisions of the page
// interface; each time the user opens the page it makes an AUPrefsPageInstance.
#include "frame/api/exceptions.h"
#include "frame/api/preferences_page_win.h"
#include "frame/api/ui_services_win.h"
#include "frame/service_factory.h"
#include "frame/service_lookup.h"
#include "prefs_page_instance_win.h"
#include "web_addresses.h"

#ifndef VL_HELP_SITE_URL
#error "VL_HELP_SITE_URL must name the host's online help site"
#endif

namespace {

constexpr char kName[] = "Tendwell";
constexpr guid kPage = guid::parse("{0C5586BC-7E34-4703-B80C-6F2C36C1B072}");

class AUPrefsPage : public preferences_page_v3 {
public:
    HWND create(HWND) override { throw exception_not_implemented(); }
    const char* get_name() override { return kName; }
    guid get_guid() override { return kPage; }
    guid get_parent_guid() override { return preferences_branches::tools; }
    bool reset_query() override { return false; }
    void reset() override {}
    bool get_help_url(string_sink& out) override {
        out.set_string("");
        service_ptr_t<host_version_text> version;
        try {
            version = lookup_exactly_one<host_version_text>();
        } catch (const std::exception&) {
            return false;  // a host without a version text has no help pages to point at
        }
        out.set_string(preferences_help_url(VL_HELP_SITE_URL, version->get_version_text(), kPage, kName).c_str());
        return true;
    }
    double get_sort_priority() override { return 0.0; }
    service_ptr_t<preferences_page_instance> instantiate(HWND parent,
                                                         service_ptr_t<preferences_page_callback> callback) override {
        return AUPrefsPageInstance::create(parent, std::move(callback));
    }
};

service_factory_single_t<AUPrefsPage, preferences_page, preferences_page_v2, preferences_page_v3> g_page;

}  // namespace

// vel_page_probe: a test component with three preferences pages, for the host's
// preferences window.
//
// "Probe page" {9ABB2F3B-8836-49C7-8688-9E47E3C20EF3}, under the "Tools" branch, of
//   the latest revision. Its state follows two check boxes: "Pending change" sets
//   state_changed, "Resettable" sets state_resettable; each click tells the host.
//   Apply prints "probe page: apply" and clears "Pending change"; Reset prints
//   "probe page: reset" and sets it. Its static text "Say <A>hello</A> on the
//   console" (notifying, id 1003) prints "probe page: hello" when clicked; the page
//   prints "probe page: closed" when its window goes.
// "Probe page that fails" {9FA4479B-8802-45A8-8CF5-69BECA3EA879}, under "Probe
//   page": instantiate throws std::runtime_error "the probe page refuses to open".
// "Probe page, first revision" {738EE102-FE74-4D3B-8BE3-B129BE985822}, at the root,
//   answers only the first revision of the interface: create makes the same window
//   (its check boxes mean nothing), reset_query answers true, reset prints
//   "probe page v1: reset", and its window prints "probe page v1: closed".
#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "frame/api/exceptions.h"
#include "frame/api/preferences_page_win.h"
#include "frame/component_win.h"
#include "frame/componentversion_impl.h"
#include "frame/console.h"
#include "frame/dialog_window_win.h"
#include "frame/service_factory.h"
#include "frame/service_impl.h"
#include "page_probe_dialog_ids.h"

const component_profile g_component_profile = {component_client_version_upkeep, true, nullptr};

namespace {

constexpr guid kProbePage = guid::parse("{9ABB2F3B-8836-49C7-8688-9E47E3C20EF3}");
constexpr guid kFailingPage = guid::parse("{9FA4479B-8802-45A8-8CF5-69BECA3EA879}");
constexpr guid kFirstRevisionPage = guid::parse("{738EE102-FE74-4D3B-8BE3-B129BE985822}");

// The page window. An instance of the latest revision owns it; a first-revision
// window belongs to the host and deletes its object when it goes.
class probe_page_dialog : public dialog_window {
public:
    probe_page_dialog(const char* label, bool owned_by_window) : m_label(label), m_owned_by_window(owned_by_window) {}
    ~probe_page_dialog() override {
        if (handle()) DestroyWindow(handle());
    }

    HWND create(HWND parent, service_ptr_t<preferences_page_callback> callback) {
        m_callback = std::move(callback);
        return create_modeless(component::module_handle(), IDD_PAGE_PROBE, parent);
    }

    uint32_t state() const {
        HWND dialog = handle();
        if (!dialog) return 0;
        uint32_t state = 0;
        if (IsDlgButtonChecked(dialog, IDC_PP_CHANGED) == BST_CHECKED)
            state |= preferences_page_instance::state_changed;
        if (IsDlgButtonChecked(dialog, IDC_PP_RESETTABLE) == BST_CHECKED)
            state |= preferences_page_instance::state_resettable;
        return state;
    }

    void set_pending_change(bool pending) {
        CheckDlgButton(handle(), IDC_PP_CHANGED, pending ? BST_CHECKED : BST_UNCHECKED);
        tell_host();
    }

    void print(const char* what) const { console::print(std::string(m_label) + ": " + what); }

private:
    INT_PTR on_message(UINT message, WPARAM wparam, LPARAM) override {
        switch (message) {
        case WM_INITDIALOG: return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_PP_LINK && HIWORD(wparam) == 0) print("hello");
            if ((LOWORD(wparam) == IDC_PP_CHANGED || LOWORD(wparam) == IDC_PP_RESETTABLE) &&
                HIWORD(wparam) == BN_CLICKED)
                tell_host();
            return TRUE;
        case WM_DESTROY: print("closed"); return FALSE;
        default: return FALSE;
        }
    }
    void on_window_gone() override {
        m_callback.reset();
        if (m_owned_by_window) delete this;
    }

    void tell_host() {
        if (m_callback) m_callback->on_state_changed();
    }

    const char* m_label;
    bool m_owned_by_window;
    service_ptr_t<preferences_page_callback> m_callback;
};

class probe_page_instance : public preferences_page_instance {
public:
    probe_page_instance(HWND parent, service_ptr_t<preferences_page_callback> callback)
        : m_dialog(std::make_unique<probe_page_dialog>("probe page", false)) {
        if (!m_dialog->create(parent, std::move(callback))) throw exception_win32(GetLastError());
    }

    uint32_t get_state() override { return m_dialog->state(); }
    HWND get_wnd() override { return m_dialog->handle(); }
    void apply() override {
        m_dialog->print("apply");
        m_dialog->set_pending_change(false);
    }
    void reset() override {
        m_dialog->print("reset");
        m_dialog->set_pending_change(true);
    }

private:
    std::unique_ptr<probe_page_dialog> m_dialog;
};

// The parts the two pages of the latest revision share.
class latest_revision_page : public preferences_page_v3 {
public:
    HWND create(HWND) override { throw exception_not_implemented(); }
    guid get_parent_guid() override { return preferences_branches::tools; }
    bool reset_query() override { return false; }
    void reset() override {}
    bool get_help_url(string_sink&) override { return false; }
    double get_sort_priority() override { return 0.0; }
};

class probe_page : public latest_revision_page {
public:
    const char* get_name() override { return "Probe page"; }
    guid get_guid() override { return kProbePage; }
    service_ptr_t<preferences_page_instance> instantiate(HWND parent,
                                                         service_ptr_t<preferences_page_callback> callback) override {
        return service_new<preferences_page_instance, probe_page_instance>(parent, std::move(callback));
    }
};

class failing_page : public latest_revision_page {
public:
    const char* get_name() override { return "Probe page that fails"; }
    guid get_guid() override { return kFailingPage; }
    guid get_parent_guid() override { return kProbePage; }
    service_ptr_t<preferences_page_instance> instantiate(HWND, service_ptr_t<preferences_page_callback>) override {
        throw std::runtime_error("the probe page refuses to open");
    }
};

class first_revision_page : public preferences_page {
public:
    HWND create(HWND parent) override {
        auto* dialog = new probe_page_dialog("probe page v1", true);
        HWND window = dialog->create(parent, nullptr);
        if (!window) {
            DWORD error = GetLastError();
            delete dialog;
            throw exception_win32(error);
        }
        return window;
    }
    const char* get_name() override { return "Probe page, first revision"; }
    guid get_guid() override { return kFirstRevisionPage; }
    guid get_parent_guid() override { return preferences_branches::root; }
    bool reset_query() override { return true; }
    void reset() override { console::print("probe page v1: reset"); }
};

service_factory_single_t<probe_page, preferences_page, preferences_page_v2, preferences_page_v3> g_probe_page;
service_factory_single_t<failing_page, preferences_page, preferences_page_v2, preferences_page_v3> g_failing_page;
service_factory_single_t<first_revision_page, preferences_page> g_first_revision_page;
componentversion_impl_simple_factory g_version_record("Page probe", "0.1", "Test component: preferences pages.");

}  // namespace

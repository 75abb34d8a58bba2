// AUPrefsPageInstance: one open preferences page of the update notifier, a child
// dialog of the host's preferences window. It edits pending copies of the check
// interval and the statistics consent, stores them only on apply, shows the last and
// the next check, the hidden updates, starts a check on request, and warns with a
// balloon when periodic updating is disabled. Main thread only.
//
// Ownership: counted references (the host's). The instance owns its dialog window:
// the window is destroyed when the last reference goes, unless the parent took it
// down before; the instance then lives on without a window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "frame/api/preferences_page_win.h"
#include "frame/dialog_window_win.h"
#include "link_label_win.h"
#include "note_balloon_win.h"
#include "upkeep/settings/upkeep_settings.h"

class AUPrefsPageInstance : public preferences_page_instance, public dialog_window {
public:
    // Creates the page dialog as a child of `parent`; throws exception_win32 with the
    // last error when it cannot be created.
    static service_ptr_t<preferences_page_instance> create(HWND parent,
                                                           service_ptr_t<preferences_page_callback> callback);

    uint32_t get_state() override { return m_state; }
    HWND get_wnd() override { return handle(); }
    void apply() override;
    void reset() override;

protected:
    explicit AUPrefsPageInstance(service_ptr_t<preferences_page_callback> callback);
    ~AUPrefsPageInstance() override;

private:
    INT_PTR on_message(UINT message, WPARAM wparam, LPARAM lparam) override;
    INT_PTR on_init_dialog();
    void on_command(UINT id, UINT code);
    void on_destroy();

    void show_interval(int32_t hours);
    void show_consent_undecided();
    void show_disabled_warning();
    void refresh_display();
    // Recomputes the changed bit; tells the host when it flipped.
    void update_changed_state();
    // The hours of the entry the combo box shows; the pending interval without a window.
    int32_t shown_interval() const;

    service_ptr_t<preferences_page_callback> m_callback;
    upkeep_settings& m_settings;
    int32_t m_pending_interval;
    int32_t m_pending_consent;
    bool m_pending_notice_off;
    uint32_t m_state = state_resettable;
    AULinkLabel m_update_now;
    AULinkLabel m_stats_link;
    AUNoteBalloon m_balloon;
};

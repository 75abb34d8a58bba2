/*
 * Decides at start-up whether periodic update checking may run, then polls on a ten-minute timer
 * and starts a check when the configured interval has passed. A read-only component file, a run
 * under a debugger or a components folder with no write access leaves the manager disabled with no
 * timer. A check is an AUGULT service object held in m_current. m_in_progress stays true from a
 * successful start until finish or wait_for_running_check clears it. When statistics consent has
 * never been asked, the start is put off with its manual flag kept, and callback_run retries it
 * later.
 */
#include "update_manager_win.h"

#include "check_schedule.h"
#include "console_line.h"
#include "file_time_win.h"
#include "folder_write_probe_win.h"
#include "frame/api/shared_win.h"
#include "frame/component_win.h"
#include "frame/console.h"
#include "frame/main_thread.h"
#include "frame/seh_guard_win.h"
#include "frame/service_factory.h"
#include "frame/service_impl.h"
#include "frame/utf16_win.h"
#include "strong_signature_policy.h"
#include "update_check_notify_win.h"
#include "upkeep_config.h"

namespace {

constexpr UINT kTimerPeriodMs = 600000;

service_impl_single_t<AUM, main_thread_callback> g_update_manager;
// Registers the single manager as a main_thread_callback service, which is how callback_run gets
// reached.
service_factory_instance_t<main_thread_callback> g_as_main_thread_callback(g_update_manager);

void print_disabled(const char* reason) {
    console::print(autoupdate_line(std::string(reason) + ", periodic automatic updating is disabled."));
}

}  // namespace

AUM& AUM::instance() { return g_update_manager; }

void AUM::start() {
    if (component::api()->is_skip_startup_enabled()) return;
    m_updating_disabled = false;
    string_sink_std module_path;
    uGetModuleFileName(component::module_handle(), module_path);
    DWORD attributes = uGetFileAttributes(module_path.get_ptr());
    // An unreadable attribute (INVALID_FILE_ATTRIBUTES) does not stop start-up; only a set
    // read-only bit does.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        print_disabled("Component file is read-only");
        m_updating_disabled = true;
        return;
    }
    DWORD granted = 0;
    bool ran = probe_folder_access(utf8_to_wide(module_folder_of(module_path.str())), GENERIC_WRITE, granted);
    // Checking goes on when the probe could not run or reported some granted write access; it is
    // disabled only when the probe ran and granted nothing.
    if (!ran || granted != 0) {
        if (IsDebuggerPresent()) {
            print_disabled("Running under debugger");
            m_updating_disabled = true;
        } else {
            timerCheck();
        }
    } else {
        print_disabled("User doesn't have write permissions for components folder, not even elevated");
        m_updating_disabled = true;
    }
}

void AUM::stop() {
    if (m_timer) {
        KillTimer(nullptr, m_timer);
        m_timer = 0;
    }
    if (m_current) m_current->abort();
}

void AUM::callback_run() {
    if (!m_in_progress) start_check(m_deferred_manual);
}

void CALLBACK AUM::timer_proc(HWND, UINT, UINT_PTR, DWORD) {
    run_seh_guarded([] { instance().timerCheck(); });
}

void AUM::timerCheck() {
    uCallStackTracker marker("AUM::timerCheck");
    assert_main_thread();
    if (!m_in_progress && is_automatic_check_due(cfg_check_interval_hours, cfg_last_check_time, current_file_time()))
        start_check(false);
    // The timer is created once; later ticks reuse it until stop kills it and clears m_timer.
    if (!m_timer) m_timer = SetTimer(nullptr, 0, kTimerPeriodMs, &AUM::timer_proc);
}

void AUM::start_check(bool manual) {
    assert_main_thread();
    if (cfg_stats_consent == stats_consent_not_asked) {
        m_deferred_manual = manual;
        check_notify().ask_statistics_consent();
        return;
    }
    if (!check_notify().may_start_check(manual)) return;
    try {
        // A strong signature is required when the build demands it from the start or when one has
        // already verified and been pinned.
        m_current =
            service_new<AUGULT, AUGULT>(manual, kStrongSignatureRequiredFromStart || cfg_strong_signature_pinned);
        m_current->prepare();
        m_current->start_worker();
        // Set only after the worker has started; on an exception m_current is dropped and
        // m_in_progress stays false.
        m_in_progress = true;
    } catch (const std::exception& e) {
        m_current.reset();
        console::print(autoupdate_line(std::string("Could not create update thread: ") + e.what()));
    }
}

void AUM::wait_for_running_check() {
    if (m_current) m_current->wait_for_worker();
    finish();
}

void AUM::finish() {
    m_current.reset();
    m_in_progress = false;
}

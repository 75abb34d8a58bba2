/*
 * Main-thread callbacks are queued under a mutex from any thread and run in batches on the main
 * thread. The wake function fires only when the queue turns from empty to non-empty, so one wake
 * covers a burst of additions. Modeless dialogs are kept in a list that the message loop offers
 * messages to.
 */
#include "host_ui_services.h"

#include <algorithm>

#include "host_version.h"

void main_thread_callback_manager_impl::set_wake(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_wake = std::move(wake);
}

void main_thread_callback_manager_impl::add_callback(main_thread_callback* callback) {
    service_ptr_t<main_thread_callback> held(callback);
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_closed) return;  // `held` releases it here
        bool first = m_queue.empty();
        m_queue.push_back(std::move(held));
        // The wake function is copied under the lock but called after it is released, so a slow
        // wake never blocks other queueing threads.
        if (first) wake = m_wake;
    }
    if (wake) wake();
}

size_t main_thread_callback_manager_impl::run_pending(const report_line& report) {
    std::deque<service_ptr_t<main_thread_callback>> batch;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Swapping lets a running callback queue new ones; they land in the fresh queue and wait
        // for the next call.
        batch.swap(m_queue);
    }
    for (auto& callback : batch) {
        guarded_call(report, "A main-thread callback failed", [&] { callback->callback_run(); });
        callback.reset();
    }
    return batch.size();
}

void main_thread_callback_manager_impl::close() {
    std::deque<service_ptr_t<main_thread_callback>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
        // The swapped-out callbacks are released when `dropped` leaves scope, outside the lock.
        dropped.swap(m_queue);
    }
}

size_t main_thread_callback_manager_impl::pending_count() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size();
}

void modeless_dialog_manager_impl::add(HWND window) {
    // Adding a window twice keeps a single entry.
    if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end()) m_windows.push_back(window);
}

void modeless_dialog_manager_impl::remove(HWND window) {
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
}

bool modeless_dialog_manager_impl::pre_translate(MSG& message) {
    // A copy: a dialog may remove itself while handling the message.
    std::vector<HWND> windows = m_windows;
    for (HWND window : windows)
        if (IsWindow(window) && IsDialogMessageW(window, &message)) return true;
    return false;
}

const char* host_version_text_impl::get_version_text() { return "Vellora " VLHOST_VERSION; }

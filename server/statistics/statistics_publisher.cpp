/*
 * Keeps a pair of rendered statistics pages, HTML and JSON, ready for any thread to read. The
 * constructor publishes pages built from an empty tally, so pages() has something before the first
 * rebuild. start() runs refresh_loop on its own thread: it rebuilds, then sleeps the refresh
 * interval or until stop(). rebuild() reads per-day counts from the store, turns them into
 * distributions and hands them to publish. publish renders both pages and swaps them in with
 * atomic_store, and pages() reads them with atomic_load. m_stopping, guarded by m_mutex and
 * signalled through m_wake, ends the loop.
 */
#include "server/statistics/statistics_publisher.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "server/http/access_log.h"
#include "server/statistics/statistics_page.h"
#include "server/statistics/utc_day.h"

namespace {

// The rebuild yields the processor to the request threads when they need it.
constexpr int background_niceness = 10;

}  // namespace

statistics_publisher::statistics_publisher(std::unique_ptr<statistics_store> reader,
                                           std::function<statistics_intake()> intake, std::time_t refresh_seconds,
                                           int64_t page_days, int64_t count_days)
    : m_reader(std::move(reader)),
      m_intake(std::move(intake)),
      m_refresh_seconds(refresh_seconds),
      m_page_days(page_days),
      m_count_days(count_days) {
    statistics_summary empty;
    // An empty tally still lists every rule, so the first page shows every distribution at zero.
    empty.distributions = statistics_tally().distributions(server_limits::statistics_labels_shown);
    publish(empty);
}

statistics_publisher::~statistics_publisher() { stop(); }

void statistics_publisher::start() {
    m_thread = std::thread([this] { refresh_loop(); });
}

void statistics_publisher::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // The joinable check makes stop() harmless when start() was never called or when the
    // destructor calls it a second time.
    if (m_thread.joinable()) m_thread.join();
}

std::shared_ptr<const statistics_pages> statistics_publisher::pages() const { return std::atomic_load(&m_pages); }

void statistics_publisher::publish(const statistics_summary& summary) {
    statistics_page_facts facts;
    facts.generated = utc_time_now();
    facts.today = utc_day_now();
    facts.retention_days = m_page_days;
    facts.sample_days = server_limits::statistics_sample_days;
    facts.count_days = m_count_days;
    facts.refresh_seconds = m_refresh_seconds;
    // Without an intake callback, the intake counters are published as zero.
    facts.intake = m_intake ? m_intake() : statistics_intake{};
    auto pages = std::make_shared<statistics_pages>();
    pages->html = statistics_page_html(summary, facts);
    pages->json = statistics_page_json(summary, facts);
    // Both pages are replaced together, so a reader holding the pointer sees an old pair or a new
    // pair, never one of each.
    std::atomic_store(&m_pages, std::shared_ptr<const statistics_pages>(std::move(pages)));
}

void statistics_publisher::rebuild() {
    try {
        // Only the counts: a few rows per day and label, however many records.
        statistics_summary summary;
        // The first day makes the span page_days long, ending today inclusive; for example, today
        // 20000 with page_days 30 starts at 19971. counts() fills summary.days.
        statistics_tally tally = m_reader->counts(utc_day_now() - m_page_days + 1, summary.days);
        summary.records = tally.records();
        summary.distributions = tally.distributions(server_limits::statistics_labels_shown);
        publish(summary);
    } catch (const std::exception& e) {
        write_event_log("statistics page rebuild failed", e.what());
    }
}

void statistics_publisher::refresh_loop() {
    pthread_setname_np(pthread_self(), "stats-page");
    // On Linux, setpriority with a thread id lowers the priority of this thread only.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), background_niceness);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        // The lock is released for the rebuild so stop() can set m_stopping meanwhile. The wait's
        // predicate then sees the flag and returns at once.
        lock.unlock();
        rebuild();
        lock.lock();
        // The predicate keeps spurious wakeups from shortening the interval and makes a stop
        // during the wait end it immediately.
        m_wake.wait_for(lock, std::chrono::seconds(m_refresh_seconds), [&] { return m_stopping; });
    }
}

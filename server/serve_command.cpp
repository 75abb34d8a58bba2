#include "server/serve_command.h"

#include <pthread.h>
#include <signal.h>

#include <memory>
#include <mutex>
#include <thread>

#include "server/catalogue/catalogue.h"
#include "server/catalogue/catalogue_listener.h"
#include "server/exchange/answer_signer.h"
#include "server/exchange/rsa_keys.h"
#include "server/exchange/strong_signer.h"
#include "server/file_io.h"
#include "server/http/access_log.h"
#include "server/http/address_rate_limit.h"
#include "server/http/http_server.h"
#include "server/statistics/statistics_publisher.h"
#include "server/statistics/statistics_recorder.h"
#include "server/store/store_location.h"
#include "server/store/store_readiness.h"

namespace {

std::shared_ptr<const catalogue_index> load_catalogue(const store_location& location) {
    return std::make_shared<const catalogue_index>(open_catalogue_store(location)->read_all());
}

// Reads the catalogue again and serves it. Called on SIGHUP and by the listener, one
// at a time, so an older read never replaces a newer one.
class catalogue_reloader {
public:
    catalogue_reloader(update_http_server& server, store_location location)
        : m_server(server), m_location(std::move(location)) {}

    void reload(const char* why) noexcept {
        std::lock_guard<std::mutex> lock(m_mutex);
        try {
            auto catalogue = load_catalogue(m_location);
            size_t size = catalogue->size();
            m_server.replace_catalogue(std::move(catalogue));
            write_event_log("catalogue reloaded", std::to_string(size) + " components (" + why + ")");
        } catch (const std::exception& e) {
            write_event_log("catalogue reload failed", e.what());
        }
    }

private:
    update_http_server& m_server;
    const store_location m_location;
    std::mutex m_mutex;
};

std::string intake_text(const statistics_intake& intake) {
    return std::to_string(intake.stored) + " stored, " + std::to_string(intake.refused) + " refused, " +
           std::to_string(intake.dropped) + " dropped (queue full), " + std::to_string(intake.failed) + " failed";
}

sigset_t handled_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Waits for signals on its own thread: the handlers may then do anything, and the
// worker threads, which inherit the blocked mask, never see them.
void handle_signals(update_http_server& server, catalogue_reloader& reloader) {
    sigset_t set = handled_signals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (signal == SIGHUP) {
            reloader.reload("SIGHUP");
            continue;
        }
        write_event_log("stopping", signal == SIGINT ? "SIGINT" : "SIGTERM");
        server.stop();
        return;
    }
}

}  // namespace

std::function<std::optional<std::string>()> serving_readiness(store_readiness& store) {
    return [&store]() -> std::optional<std::string> {
        std::optional<std::string> reason = store.check();
        if (reason) return "store not reachable: " + *reason;
        return std::nullopt;
    };
}

int run_serve_command(const command_line& options) {
    sigset_t set = handled_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    answer_signer signer(load_private_key_pem(read_file(options.key_path)));
    std::optional<strong_signer> strong;
    if (!options.strong_key_path.empty()) {
        std::string pem = read_file(options.strong_key_path);
        try {
            strong.emplace(load_strong_private_key_pem(pem));
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("--strong-key " + options.strong_key_path + ": " + e.what());
        }
    }
    const store_location location = locate_stores(options.db_path, options.statistics_db_path);
    // PostgreSQL: refuses a schema older than this program's (run db migrate).
    auto catalogue = load_catalogue(location);
    size_t known = catalogue->size();
    exchange_settings settings;
    settings.answer.public_url = options.public_url;
    settings.answer.message = options.message;
    settings.strong = strong ? &*strong : nullptr;
    settings.fault = options.fault;

    // The writer and the page builder each have their own connection to the store.
    statistics_bounds bounds;
    bounds.count_days = options.statistics_count_days;
    statistics_recorder recorder(open_statistics_store(location, bounds));
    statistics_publisher publisher(
        open_statistics_store(location), [&recorder] { return recorder.counts(); },
        server_limits::statistics_page_refresh_seconds, server_limits::statistics_page_days, bounds.count_days);
    store_readiness readiness_probe(location);  // outlives the server, which calls it
    address_rate_limit rate_limit(options.statistics_per_minute, options.statistics_burst,
                                  server_limits::statistics_rate_addresses);
    update_http_server server(std::move(catalogue), signer, settings,
                              {&recorder, &publisher, &rate_limit, options.trusted_proxies});
    catalogue_reloader reloader(server, location);
    server.set_readiness_probe(serving_readiness(readiness_probe));

    int port = server.bind(options.listen_address, options.port);
    if (port < 0) {
        write_event_log("cannot listen", options.listen_address + ":" + std::to_string(options.port));
        return 1;
    }
    std::string detail = options.listen_address + ":" + std::to_string(port) + ", " + std::to_string(known) +
                         " catalogue components, public URL " + options.public_url + ", statistics in " +
                         location.statistics_description();
    if (strong) detail += ", strong signature";
    if (options.fault != test_fault::none) detail += ", TEST FAULT " + std::string(test_fault_name(options.fault));
    write_event_log("listening", detail);

    publisher.start();
    std::thread signals(handle_signals, std::ref(server), std::ref(reloader));
    // Other nodes and the catalogue tool change a shared catalogue: hear of it.
    std::unique_ptr<catalogue_listener> listener;
    if (location.is_postgres())
        listener = std::make_unique<catalogue_listener>(location.postgres_uri,
                                                        [&reloader](const char* why) { reloader.reload(why); });
    bool served = server.run();
    if (listener) listener->stop();
    // run() also ends when serving fails; wake the signal thread so it can end too.
    // SIGTERM is blocked and only taken by that thread's sigwait: it ends no thread.
    pthread_kill(signals.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    signals.join();
    publisher.stop();
    recorder.stop();  // writes what is still queued
    write_event_log("statistics", intake_text(recorder.counts()));
    write_event_log("stopped", served ? "" : "serving failed");
    return served ? 0 : 1;
}

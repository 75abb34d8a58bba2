/*
 * Visits every registered filesystem service in turn and keeps the first one that answers. Opening
 * and display paths use the first service whose is_our_path accepts the path. Canonical paths use
 * the first service that delivers one. Each call runs under a call-stack marker that names it.
 */
#include "filesystem_helpers.h"

#include "api/shared_win.h"
#include "service_lookup.h"

namespace filesystem_helpers {

service_ptr_t<vellora_io::file> g_open(const char* path, filesystem::open_mode mode, abort_callback& abort) {
    uCallStackTracker marker("filesystem::g_open");
    service_ptr_t<filesystem> owner;
    for_each_service<filesystem>([&](service_ptr_t<filesystem>& fs) {
        // The visit goes on after a match; the !owner test keeps the first claimant.
        if (!owner && fs->is_our_path(path)) owner = fs;
    });
    if (!owner) throw vellora_io::exception_io_no_handler_for_path();
    return owner->open(path, mode, abort);
}

std::string g_get_display_path(const char* path) {
    uCallStackTracker marker("filesystem::g_get_display_path");
    service_ptr_t<filesystem> owner;
    for_each_service<filesystem>([&](service_ptr_t<filesystem>& fs) {
        if (!owner && fs->is_our_path(path)) owner = fs;
    });
    string_sink_std display;
    // Falls back to the path itself when no service claims it or the claimant's get_display_path
    // returns false.
    if (owner && owner->get_display_path(path, display)) return display.str();
    return path;
}

std::string g_get_canonical_path(const char* path) {
    uCallStackTracker marker("filesystem::g_get_canonical_path");
    string_sink_std canonical;
    bool found = false;
    for_each_service<filesystem>([&](service_ptr_t<filesystem>& fs) {
        // Each service is asked directly for a canonical form until one succeeds, whether or not
        // it claims the path.
        if (!found) found = fs->get_canonical_path(path, canonical);
    });
    return found ? canonical.str() : std::string(path);
}

}  // namespace filesystem_helpers

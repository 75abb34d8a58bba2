/*
 * Keeps the connected notify object in a plain pointer that check_notify hands out, with no
 * locking.
 */
#include "update_check_notify_win.h"

#include "frame/api/shared_win.h"

namespace {
update_check_notify* g_notify = nullptr;
}  // namespace

void connect_update_check_notify(update_check_notify* notify) { g_notify = notify; }

update_check_notify& check_notify() {
    if (!g_notify) uBugCheck();
    return *g_notify;
}

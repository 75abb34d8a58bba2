/*
 * Moves registered tracking tooltips along with their owner windows. A process-wide list, guarded
 * by one lazily made critical section, holds each balloon's owner, offset and repositioning
 * function. A thread-local WH_CALLWNDPROCRET hook exists while the list is non-empty: on a window
 * move it recomputes every balloon's target from its owner's window rectangle. Register and
 * Unregister add and remove entries and install or remove the hook.
 */
#include "balloon_tracker_win.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "frame/handles_win.h"
#include "frame/seh_guard_win.h"

namespace {

// `offset` is measured from the owner's window top-left corner, in screen pixels; Register always
// sets `reposition` to move_tracking_tip.
struct tracked_balloon {
    HWND balloon;
    HWND owner;
    POINT offset;
    void (*reposition)(HWND balloon, POINT screen);
};

void move_tracking_tip(HWND balloon, POINT screen) {
    // TTM_TRACKPOSITION takes screen coordinates packed into lParam, x in the low word.
    SendMessageW(balloon, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x, screen.y));
}

// Made on first use, gone at process exit.
critical_section& lock() {
    static critical_section section;
    return section;
}

std::vector<tracked_balloon> g_balloons;  // most recently registered first
HHOOK g_hook = nullptr;

// Every entry is checked, not only those owned by `moved`. A balloon is moved only when it is away
// from its target, so the move message caused by moving it finds nothing to do.
void follow_owners(HWND moved) {
    critical_section_lock held(lock());
    for (const tracked_balloon& entry : g_balloons) {
        if (entry.balloon == moved) continue;  // its own move, caused by the reposition below
        RECT owner, balloon;
        if (!GetWindowRect(entry.owner, &owner) || !GetWindowRect(entry.balloon, &balloon)) continue;
        const POINT target = {owner.left + entry.offset.x, owner.top + entry.offset.y};
        if (balloon.left != target.x || balloon.top != target.y) entry.reposition(entry.balloon, target);
    }
}

LRESULT CALLBACK window_moved_hook(int code, WPARAM wparam, LPARAM lparam) {
    run_seh_guarded([&] {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
        // Only completed moves count: a size-only or z-order change sets SWP_NOMOVE.
        if (code == HC_ACTION && call->message == WM_WINDOWPOSCHANGED &&
            !(reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_NOMOVE))
            follow_owners(call->hwnd);
    });
    // The next hook is always called, whatever the guarded code did.
    return CallNextHookEx(g_hook, code, wparam, lparam);
}

}  // namespace

void AUBalloonTracker::Register(HWND balloon, HWND owner, POINT offset) {
    critical_section_lock held(lock());
    g_balloons.insert(g_balloons.begin(), {balloon, owner, offset, &move_tracking_tip});
    // The hook watches only the calling thread, and only one is installed however many balloons
    // register.
    if (!g_hook) g_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, &window_moved_hook, nullptr, GetCurrentThreadId());
}

void AUBalloonTracker::Unregister(HWND balloon) {
    critical_section_lock held(lock());
    g_balloons.erase(std::remove_if(g_balloons.begin(), g_balloons.end(),
                                    [&](const tracked_balloon& entry) { return entry.balloon == balloon; }),
                     g_balloons.end());
    // The hook goes once the last balloon is removed, so a later Register installs it again.
    if (g_balloons.empty() && g_hook) {
        UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
}

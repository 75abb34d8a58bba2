// AUBalloonTracker: keeps tracking balloons at their place on their owner windows. A
// tracking tooltip stays where it was put on the screen, so when an owner's top-level
// window moves, every balloon registered here is moved to its owner's top-left corner
// plus its offset. Process-wide; the list is guarded by one critical section. The
// window hook that watches the moves belongs to the thread that registered the first
// balloon of the list, and only windows of that thread are watched.
#pragma once

#include <windows.h>

namespace AUBalloonTracker {

// Adds `balloon` (a tracking tooltip) with the offset of its tip from `owner`'s
// window rectangle; installs the hook when the list was empty.
void Register(HWND balloon, HWND owner, POINT offset);
// Removes `balloon`; removes the hook when the list becomes empty.
void Unregister(HWND balloon);

}  // namespace AUBalloonTracker

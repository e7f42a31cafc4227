// What the framework's waits on the UI thread (CEvent::Lock, Sleep, AfxWaitFor, AfxJoinThread) need from the
// UI inbox: a way to sleep until either inbox work arrives or something they wait for may have changed.
#pragma once

#include <chrono>
#include <cstdint>

namespace fw {

// Counts wake-ups for UI-thread waiters. A waiter reads it, checks its condition, and then calls
// WaitForUiWork with the value read, so a wake-up between the check and the sleep is not lost.
std::uint64_t UiWakeCount();

// Called by whatever a UI-thread wait may be waiting for (an event set or pulsed, a joined thread ended).
void WakeUiWaiters();

// Sleeps until the inbox holds work, WakeUiWaiters was called after `seen` was read, or `until` passes.
// Returns at once when called off the UI thread with work pending for it; any thread may call it.
void WaitForUiWork(std::uint64_t seen, std::chrono::steady_clock::time_point until);

}  // namespace fw

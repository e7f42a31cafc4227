// A real-time wait for tests that run workers: the user-interface inbox is served meanwhile, so a worker
// waiting on the UI thread (a send, a message box) is answered.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "UiInbox.h"

// Waits until pred holds; false when it still does not after limitMs.
inline bool WaitUntil(const std::function<bool()>& pred, int limitMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        fw::DrainUiInbox();
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fw::DrainUiInbox();
    return pred();
}

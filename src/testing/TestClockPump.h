// Moves the test clock on from a thread of its own while a job runs, so minutes of exposures, intervals and
// settle waits pass in a moment of real time. While it runs, every wait with a time-out ends on the test clock
// alone (no real grace), so a pump runs fast enough to get through the work and slowly enough that a thread a
// loaded machine keeps waiting for a while still answers within the time-outs it is given.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "FwClock.h"

class TestClockPump {
public:
    // stepMs of test time every 0.2 ms of real time.
    explicit TestClockPump(int stepMs)
    {
        AfxSetTestClockPumped(true);
        m_thread = std::thread([this, stepMs] {
            while (!m_stop) {
                AfxAdvanceTestClock(stepMs);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~TestClockPump()
    {
        m_stop = true;
        m_thread.join();
        AfxSetTestClockPumped(false);
    }
    TestClockPump(const TestClockPump&) = delete;
    TestClockPump& operator=(const TestClockPump&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

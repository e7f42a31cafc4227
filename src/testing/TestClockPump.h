// Moves the test clock on from a thread of its own while a job runs, so minutes of exposures, intervals and
// settle waits pass in a moment of real time. While it runs, every wait with a time-out ends on the test clock
// alone (no real grace). The pump waits for the program's workers (AfxPaceThread): it moves the clock only
// while each of them waits and none is due, so however long a loaded machine keeps a worker from the
// processor, the program's time-outs do not run out before it has answered (a step may pass a worker's time by
// less than a step, as a real clock's tick passes it). A worker that has not waited for kPaceLimit of real
// time is working rather than late (or polls the clock without a framework wait): the pump then goes on at
// its pace until the workers wait again, so nothing holds the clock for good.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "FwClock.h"

class TestClockPump {
public:
    static constexpr std::chrono::milliseconds kPaceLimit{50};

    // stepMs of test time every 0.2 ms of real time, while the workers keep up.
    explicit TestClockPump(int stepMs)
    {
        AfxSetTestClockPumped(true);
        m_thread = std::thread([this, stepMs] {
            auto free = std::chrono::steady_clock::now();  // when the workers last let the clock go
            while (!m_stop) {
                const auto now = std::chrono::steady_clock::now();
                const bool mayAdvance = AfxTestClockMayAdvance();
                if (mayAdvance) free = now;
                if (mayAdvance || now - free >= kPaceLimit) AfxAdvanceTestClock(stepMs);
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

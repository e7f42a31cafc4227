// Moves the test clock on from a thread of its own while a job runs, so minutes of exposures, intervals and
// settle waits pass in a moment of real time. While it runs, every wait with a time-out ends on the test clock
// alone (no real grace). The pump waits for the program's workers (AfxPaceThread): it moves the clock only
// while each of them waits and none is due, so however long a loaded machine keeps a worker from the
// processor, the program's time-outs do not run out before it has answered (a step may pass a worker's time by
// less than a step, as a real clock's tick passes it). Two things let the clock go on while a worker does not
// wait, neither of them a length of real time, which the machine's load stretches: the workers have used
// kWorkLimit of processor time since they last let it go (busy at their work, or polling the clock without a
// framework wait), or the pump has looked kBlockedLooks times in a row and found none of them ready to run
// (each blocked in the kernel outside a framework wait: a file, a pipe, a lock; a load does not keep a thread
// there, and the pump's own looks slow down with the load as the workers do). So nothing holds the clock for
// good, and a worker the load keeps from the processor is waited for however long.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "FwClock.h"

class TestClockPump {
public:
    // The 50 ms of real time this allowance was before, now of processor time, which a load does not
    // stretch; checked on the whole suite run beside three times as many busy loops as processors.
    static constexpr std::int64_t kWorkLimitNs = 50'000'000;
    // 250 looks of 0.2 ms at least: 50 ms on an idle machine, longer under load.
    static constexpr int kBlockedLooks = 250;

    // stepMs of test time every 0.2 ms of real time, while the workers keep up.
    explicit TestClockPump(int stepMs)
    {
        AfxSetTestClockPumped(true);
        m_thread = std::thread([this, stepMs] {
            std::int64_t cpuWhenFree = AfxPacedThreadsActivity().cpuNanoseconds;
            int blockedLooks = 0;
            while (!m_stop) {
                bool advance = AfxTestClockMayAdvance();
                if (advance) {
                    cpuWhenFree = AfxPacedThreadsActivity().cpuNanoseconds;
                    blockedLooks = 0;
                } else {
                    const AfxPacedActivity now = AfxPacedThreadsActivity();
                    // (a worker that ended takes its time with it)
                    if (now.cpuNanoseconds < cpuWhenFree) cpuWhenFree = now.cpuNanoseconds;
                    blockedLooks = now.anyReady ? 0 : blockedLooks + 1;
                    advance = now.cpuNanoseconds - cpuWhenFree >= kWorkLimitNs || blockedLooks >= kBlockedLooks;
                }
                if (advance) AfxAdvanceTestClock(stepMs);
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

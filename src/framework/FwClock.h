// The one clock of the program: a steady millisecond tick and the wall time (local date, time and time
// zone). Tests replace both at once with AfxSetTestClock, so ramps, time-outs and timed plans run instantly.
#pragma once

#include <cstdint>

#include "WinTypes.h"

struct AfxWallTime {
    int year = 0;    // four digits
    int month = 0;   // 1-12
    int day = 0;     // 1-31
    int hour = 0;    // 0-23
    int minute = 0;  // 0-59
    int second = 0;  // 0-59
    int millisecond = 0;
    int dayOfWeek = 0;         // 0 Sunday .. 6 Saturday
    int utcOffsetMinutes = 0;  // local time minus UTC, daylight saving included
    bool daylight = false;     // daylight saving time is in force
};

// Milliseconds of the steady clock since an arbitrary start; never goes backwards.
std::int64_t AfxTickCount64();
// GetTickCount: the steady clock in 32 bits, wrapping as on Windows.
DWORD GetTickCount();
// Local wall time now.
AfxWallTime AfxGetWallTime();
// UTC now, in seconds (with fraction) since 1970-01-01 00:00:00 UTC.
double AfxGetUnixTime();

// Test clock: from this call on, the steady tick and the wall time stand still except through
// AfxAdvanceTestClock. utcOffsetMinutes is the local zone offset the wall time reports.
void AfxSetTestClock(double unixTimeUtc, int utcOffsetMinutes);
void AfxAdvanceTestClock(std::int64_t milliseconds);
// Back to the real clocks.
void AfxClearTestClock();
bool AfxIsTestClock();
// Held wall time: from AfxHoldWallTime on, the wall time (AfxGetWallTime, AfxGetUnixTime and CTime) stands at
// the moment given, in the zone given, until AfxReleaseWallTime, whatever the real or the test clock does; the
// steady tick goes on, so time-outs, waits and timers keep their length. For pictures of windows that show the
// present time: every picture shows that moment, however long apart they are drawn.
void AfxHoldWallTime(double unixTimeUtc, int utcOffsetMinutes);
void AfxReleaseWallTime();
bool AfxIsWallTimeHeld();
// A test's thread moves the test clock on by itself (TestClockPump): timed waits then end on the test
// clock alone instead of timing out after a moment of real time (see Sync.h). Pumps may overlap: each
// true is undone by its own false.
void AfxSetTestClockPumped(bool pumped);
bool AfxIsTestClockPumped();

// Paced threads (the program's workers): a pump moves the clock on only while every paced thread waits in a
// framework wait and none is due (its wait's time reached and the thread not yet back). So a worker the
// machine's load keeps from the processor is not overtaken by the program's own time-outs: the clock waits
// for it, however long the load keeps it. AfxPaceThread marks the calling thread paced (true) or no longer.
void AfxPaceThread(bool paced);
// The calling thread waits until the tick due (INT64_MAX: until signalled); nothing for a thread not paced.
void AfxPacedThreadWaits(std::int64_t due);
void AfxPacedThreadRuns();
// Whether a pump may move the clock on now.
bool AfxTestClockMayAdvance();

// What the paced threads are doing, for a pump that finds them not waiting: the processor time they have used
// all together (a worker busy at its work, or polling the clock without a framework wait, adds to it; one the
// machine's load keeps from the processor does not), and whether any of them that is not in a framework wait
// is ready to run (running, or kept from the processor) rather than blocked in the kernel outside a framework
// wait (a file, a pipe, a lock).
struct AfxPacedActivity {
    std::int64_t cpuNanoseconds = 0;
    bool anyReady = false;
};
AfxPacedActivity AfxPacedThreadsActivity();
// The calling thread waits (until due) for the scope's life.
class AfxPacedWait {
public:
    explicit AfxPacedWait(std::int64_t due) { AfxPacedThreadWaits(due); }
    ~AfxPacedWait() { AfxPacedThreadRuns(); }
    AfxPacedWait(const AfxPacedWait&) = delete;
    AfxPacedWait& operator=(const AfxPacedWait&) = delete;
};

/*
 * Answers time queries from the real system clocks, or from a test clock or a held moment that
 * takes their place. One mutex guards the test clock, the held moment and the table of paced
 * threads, so a reader does not see a half-changed state. A worker enters itself in the table,
 * then reports each wait and each return; a pump asks that table whether the clock may move on,
 * and can read the workers' processor use and kernel state.
 */
#include "FwClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

struct TestClock {
    bool active = false;
    double unixTime = 0;       // seconds, UTC
    std::int64_t tick = 0;     // ms
    int utcOffsetMinutes = 0;
    int pumps = 0;             // threads that move the clock on
};

// The moment the wall time is held at.
struct HeldWallTime {
    bool active = false;
    double unixTime = 0;  // seconds, UTC
    int utcOffsetMinutes = 0;
};

std::mutex g_clockMutex;
TestClock g_test;
HeldWallTime g_held;

// The paced threads: the tick each waits until (kRunning: not waiting), its processor clock and its
// kernel thread id (what it does while it runs is read from them).
constexpr std::int64_t kRunning = std::numeric_limits<std::int64_t>::min();
struct PacedThread {
    std::int64_t due = kRunning;
    clockid_t cpuClock = CLOCK_THREAD_CPUTIME_ID;
    bool hasCpuClock = false;
    pid_t tid = 0;
};
std::map<std::thread::id, PacedThread> g_paced;
thread_local bool t_paced = false;

// The thread's own flag is tested before the lock; it also keeps operator[] from adding an entry
// for a thread that is not paced, which would hold the clock back as soon as it ran.
void SetPacedState(std::int64_t state)
{
    if (!t_paced) return;
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_paced[std::this_thread::get_id()].due = state;
}

// Whether the kernel holds the thread ready to run (running, or waiting for a processor), rather than
// asleep or in a disk wait: the state letter of /proc/self/task/TID/stat, after the name in parentheses.
bool ReadyToRun(pid_t tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
    std::FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[512];
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // The name may itself contain ')', so the last one ends it: in "7 (a) b) R 1" the state found
    // is R.
    const char* close = std::strrchr(line, ')');
    return close && close[1] == ' ' && close[2] == 'R';
}

// Adds the offset first and splits with gmtime_r, so the system's zone plays no part. floor rather
// than truncation keeps the milliseconds from going negative before 1970: local -0.25 gives whole
// -1 and 750 ms.
AfxWallTime FromUnix(double unixTime, int offsetMinutes, bool daylight)
{
    AfxWallTime w;
    double local = unixTime + offsetMinutes * 60.0;
    double whole = std::floor(local);
    std::time_t t = static_cast<std::time_t>(whole);
    std::tm tm{};
    gmtime_r(&t, &tm);
    w.year = tm.tm_year + 1900;
    w.month = tm.tm_mon + 1;
    w.day = tm.tm_mday;
    w.hour = tm.tm_hour;
    w.minute = tm.tm_min;
    w.second = tm.tm_sec;
    w.millisecond = static_cast<int>((local - whole) * 1000.0);
    w.dayOfWeek = tm.tm_wday;
    w.utcOffsetMinutes = offsetMinutes;
    w.daylight = daylight;
    return w;
}

double RealUnixTime()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1e6;
}

// The local wall time of a moment of the real clock, in the system's zone.
AfxWallTime RealWallTime(double unixTime)
{
    const std::time_t t = static_cast<std::time_t>(std::floor(unixTime));
    std::tm tm{};
    // Just the offset and the daylight flag are used from this result; FromUnix works out the
    // fields again together with the milliseconds, which time_t cannot carry. An offset of 5400 s
    // becomes 90 minutes.
    localtime_r(&t, &tm);
    return FromUnix(unixTime, static_cast<int>(tm.tm_gmtoff / 60), tm.tm_isdst > 0);
}

}  // namespace

std::int64_t AfxTickCount64()
{
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        if (g_test.active) return g_test.tick;
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Keeps the low 32 bits: tick 4294967301 reads as 5. Unsigned subtraction of two readings still
// gives the right span across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(AfxTickCount64() & 0xffffffffLL); }

double AfxGetUnixTime()
{
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        // The held moment is tested first so that it wins over an active test clock.
        if (g_held.active) return g_held.unixTime;
        if (g_test.active) return g_test.unixTime;
    }
    return RealUnixTime();
}

AfxWallTime AfxGetWallTime()
{
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        if (g_held.active) return FromUnix(g_held.unixTime, g_held.utcOffsetMinutes, false);
        if (g_test.active) return FromUnix(g_test.unixTime, g_test.utcOffsetMinutes, false);
    }
    return RealWallTime(RealUnixTime());
}

void AfxSetTestClock(double unixTimeUtc, int utcOffsetMinutes)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_test.active = true;
    g_test.unixTime = unixTimeUtc;
    g_test.utcOffsetMinutes = utcOffsetMinutes;
    // Each call starts the tick here again, so ticks read before it cannot be compared with later
    // ones. The pump count is left as it is.
    g_test.tick = 1000000;
}

void AfxAdvanceTestClock(std::int64_t milliseconds)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_test.tick += milliseconds;
    g_test.unixTime += milliseconds / 1000.0;
}

void AfxClearTestClock()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_test = TestClock{};
}

bool AfxIsTestClock()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    return g_test.active;
}

void AfxSetTestClockPumped(bool pumped)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    // The lower bound absorbs a false that comes after AfxClearTestClock has zeroed the count; at
    // -1, the next true would reach only 0 and the clock would read as not pumped.
    g_test.pumps = std::max(0, g_test.pumps + (pumped ? 1 : -1));
}

bool AfxIsTestClockPumped()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    return g_test.active && g_test.pumps > 0;
}

void AfxHoldWallTime(double unixTimeUtc, int utcOffsetMinutes)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_held = {true, unixTimeUtc, utcOffsetMinutes};
}

void AfxReleaseWallTime()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_held = HeldWallTime{};
}

bool AfxIsWallTimeHeld()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    return g_held.active;
}

// A new entry starts as running, so the test clock may not advance until the thread's first wait.
// The same thread must call this with false before it ends, or its entry stays behind and can
// block the clock.
void AfxPaceThread(bool paced)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (paced) {
        PacedThread t;
        t.hasCpuClock = pthread_getcpuclockid(pthread_self(), &t.cpuClock) == 0;
        t.tid = static_cast<pid_t>(::syscall(SYS_gettid));
        g_paced[std::this_thread::get_id()] = t;
    } else
        g_paced.erase(std::this_thread::get_id());
    t_paced = paced;
}

// A due equal to kRunning would be taken for a running thread; one above it still counts as a
// wait, though one already due.
void AfxPacedThreadWaits(std::int64_t due) { SetPacedState(std::max(due, kRunning + 1)); }

void AfxPacedThreadRuns() { SetPacedState(kRunning); }

bool AfxTestClockMayAdvance()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    // At tick 1000000 a wait until 1000050 lets the clock move, while one until 1000000 blocks it
    // until the thread reports back. An empty table allows the advance.
    for (const auto& [thread, paced] : g_paced)
        if (paced.due == kRunning || paced.due <= g_test.tick) return false;
    return true;
}

AfxPacedActivity AfxPacedThreadsActivity()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    AfxPacedActivity activity;
    for (const auto& [thread, paced] : g_paced) {
        // (a paced thread's entry goes before the thread ends, so its clock is still its own)
        timespec cpu{};
        // The total can drop between two calls, because a thread that leaves the table takes its
        // time with it.
        if (paced.hasCpuClock && clock_gettime(paced.cpuClock, &cpu) == 0)
            activity.cpuNanoseconds += std::int64_t(cpu.tv_sec) * 1000000000 + cpu.tv_nsec;
        // The due test comes first, so /proc is read only for threads outside a framework wait.
        if (paced.due == kRunning && ReadyToRun(paced.tid)) activity.anyReady = true;
    }
    return activity;
}

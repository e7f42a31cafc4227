#include "Sync.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>

#include "FwCheck.h"
#include "FwClock.h"
#include "UiInbox.h"
#include "UiWait.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks again at a condition nobody signals: a predicate, or the test clock moved by
// another thread.
constexpr auto kPollSlice = std::chrono::milliseconds(2);
// Longest single sleep of a wait that is woken by signals anyway.
constexpr auto kIdleSlice = std::chrono::hours(1);

// When a wait with a time-out gives up, on the real clock or under the test clock (see Sync.h).
class Deadline {
public:
    explicit Deadline(DWORD timeoutMs)
    {
        if (timeoutMs == INFINITE) {
            m_infinite = true;
            return;
        }
        m_testClock = AfxIsTestClock();
        DWORD realMs = timeoutMs;
        if (m_testClock) {
            m_testEnd = AfxTickCount64() + timeoutMs;
            // A pumped clock reaches the deadline by itself; a worker that pauses for real between its
            // passes is still heard.
            if (!AfxIsTestClockPumped()) realMs = std::min(timeoutMs, kTestClockGraceMs);
        }
        m_realEnd = Clock::now() + std::chrono::milliseconds(realMs);
    }

    bool Infinite() const { return m_infinite; }

    // The test tick the wait ends at by itself (see AfxPacedWait); none on the real clock.
    std::int64_t Due() const
    {
        return m_infinite || !m_testClock ? std::numeric_limits<std::int64_t>::max() : m_testEnd;
    }

    bool Passed() const
    {
        if (m_infinite) return false;
        if (m_testClock && AfxTickCount64() >= m_testEnd) return true;
        return Clock::now() >= m_realEnd;
    }

    // The wait timed out: under the test clock it has taken its whole time-out.
    void Expire() const
    {
        if (!m_testClock) return;
        const std::int64_t left = m_testEnd - AfxTickCount64();
        if (left > 0) AfxAdvanceTestClock(left);
    }

    // The latest real moment to look at the condition (and the clock) again.
    Clock::time_point NextLook(Clock::duration maxSlice) const
    {
        const auto now = Clock::now();
        auto next = now + maxSlice;
        if (m_infinite) return next;
        if (m_testClock) next = std::min(next, now + Clock::duration(kPollSlice));
        return std::min(next, m_realEnd);
    }

private:
    bool m_infinite = false;
    bool m_testClock = false;
    std::int64_t m_testEnd = 0;
    Clock::time_point m_realEnd;
};

// The UI thread's wait: serves the inbox until done() or the deadline. Wake-ups come from inbox work
// and from WakeUiWaiters; conditions nobody signals are looked at every maxSlice.
bool UiWait(const std::function<bool()>& done, const Deadline& deadline, Clock::duration maxSlice)
{
    for (;;) {
        const std::uint64_t seen = fw::UiWakeCount();
        fw::DrainUiInbox();
        if (done()) return true;
        if (deadline.Passed()) return false;
        fw::WaitForUiWork(seen, deadline.NextLook(maxSlice));
    }
}

}  // namespace

// --- CEvent ---------------------------------------------------------------------------------------------

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset)
    : m_signalled(initiallyOwn != FALSE), m_manualReset(manualReset != FALSE)
{
}

// The waiters are woken with the event's mutex still held: a waiter sees the event set only under that
// mutex, so none can return and free the event (as a worker's hand-shake slot is freed once taken) while
// the setter still touches it. The UI waiters' wake-up is the framework's own and outlives the event.
BOOL CEvent::SetEvent()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
        Signalled();
    }
    fw::WakeUiWaiters();
    return TRUE;
}

BOOL CEvent::ResetEvent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
    return TRUE;
}

BOOL CEvent::PulseEvent()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = false;
        if (m_manualReset)
            ++m_pulses;
        else if (m_waiters > m_pulseTokens)
            ++m_pulseTokens;
        Signalled();
    }
    fw::WakeUiWaiters();
    return TRUE;
}

namespace {
std::atomic<AfxEventSignalHook> g_signalHook{nullptr};
}  // namespace

void AfxSetEventSignalHookForTest(AfxEventSignalHook hook) { g_signalHook.store(hook); }

void CEvent::Signalled()
{
    if (const AfxEventSignalHook hook = g_signalHook.load()) hook(this);
    m_changed.notify_all();
}

bool CEvent::TryTake(unsigned long long pulseSeen)
{
    if (m_signalled) {
        if (!m_manualReset) m_signalled = false;
        return true;
    }
    if (m_manualReset) return m_pulses != pulseSeen;
    if (m_pulseTokens > 0) {
        --m_pulseTokens;
        return true;
    }
    return false;
}

BOOL CEvent::Lock(DWORD timeoutMs)
{
    const Deadline deadline(timeoutMs);
    unsigned long long pulseSeen = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_waiters;
        pulseSeen = m_pulses;
    }

    bool taken = false;
    if (fw::IsUiThread()) {
        taken = UiWait(
            [&] {
                std::lock_guard<std::mutex> lock(m_mutex);
                return TryTake(pulseSeen);
            },
            deadline, kIdleSlice);
    } else {
        const AfxPacedWait paced(deadline.Due());
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (TryTake(pulseSeen)) {
                taken = true;
                break;
            }
            if (deadline.Passed()) break;
            m_changed.wait_until(lock, deadline.NextLook(kIdleSlice));
        }
    }

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_waiters;
        m_pulseTokens = std::min(m_pulseTokens, m_waiters);
    }
    if (!taken) deadline.Expire();
    return taken ? TRUE : FALSE;
}

// --- CCriticalSection, CSingleLock ----------------------------------------------------------------------

BOOL CCriticalSection::Lock(DWORD /*timeoutMs*/)
{
    m_mutex.lock();
    return TRUE;
}

BOOL CCriticalSection::Unlock()
{
    m_mutex.unlock();
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_object(object)
{
    if (initialLock) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeoutMs)
{
    if (!m_object) return FALSE;
    if (!m_locked) m_locked = m_object->Lock(timeoutMs);
    return m_locked;
}

BOOL CSingleLock::Unlock()
{
    if (m_locked && m_object) m_object->Unlock();
    m_locked = FALSE;
    return TRUE;
}

DWORD WaitForSingleObject(CSyncObject* object, DWORD timeoutMs)
{
    if (!object) return WAIT_FAILED;
    return object->Lock(timeoutMs) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// --- Sleep, AfxWaitFor, AfxJoinThread -------------------------------------------------------------------

void Sleep(DWORD ms)
{
    const bool onUi = fw::IsUiThread();
    if (ms != INFINITE && ms > 0 && AfxIsTestClockPumped()) {
        // The pump alone moves the clock: a loop that polls with Sleep while real work goes on elsewhere
        // must not run the clock away. Should the pump stop meanwhile, the rest of the time passes at once.
        const std::int64_t end = AfxTickCount64() + ms;
        const auto due = [end] { return AfxTickCount64() >= end || !AfxIsTestClockPumped(); };
        if (onUi) {
            UiWait(due, Deadline(INFINITE), kPollSlice);
        } else {
            const AfxPacedWait paced(end);
            while (!due()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const std::int64_t left = end - AfxTickCount64();
        if (left > 0) AfxAdvanceTestClock(left);
        return;
    }
    if (ms != INFINITE && AfxIsTestClock()) {
        if (ms > 0) AfxAdvanceTestClock(ms);
        if (onUi) fw::DrainUiInbox();
        std::this_thread::yield();
        return;
    }
    if (onUi) {
        UiWait([] { return false; }, Deadline(ms), kIdleSlice);
        return;
    }
    if (ms == INFINITE) {
        for (;;) std::this_thread::sleep_for(kIdleSlice);
    }
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool AfxWaitFor(const std::function<bool()>& predicate, DWORD timeoutMs)
{
    if (!predicate) return false;
    const Deadline deadline(timeoutMs);
    if (fw::IsUiThread()) {
        if (UiWait(predicate, deadline, kPollSlice)) return true;
    } else {
        const AfxPacedWait paced(deadline.Due());
        for (;;) {
            if (predicate()) return true;
            if (deadline.Passed()) break;
            std::this_thread::sleep_until(deadline.NextLook(kPollSlice));
        }
    }
    deadline.Expire();
    return predicate();
}

void AfxJoinThread(std::thread& thread)
{
    if (!thread.joinable()) return;
    FW_CHECK(thread.get_id() != std::this_thread::get_id(), "a thread cannot join itself");
    if (!fw::IsUiThread()) {
        const AfxPacedWait paced(std::numeric_limits<std::int64_t>::max());
        thread.join();
        return;
    }
    // std::thread cannot say when it has ended without joining, so a helper joins it and wakes us.
    std::mutex mutex;
    bool ended = false;
    std::thread joiner([&] {
        thread.join();
        {
            std::lock_guard<std::mutex> lock(mutex);
            ended = true;
        }
        fw::WakeUiWaiters();
    });
    UiWait(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return ended;
        },
        Deadline(INFINITE), kIdleSlice);
    joiner.join();
}

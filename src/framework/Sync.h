// Synchronisation objects and waits shared by workers and the UI thread.
//
// Every wait made on the UI thread (CEvent::Lock, WaitForSingleObject, Sleep, AfxWaitFor, AfxJoinThread)
// serves the UI inbox while it waits, so a worker blocked in a send to the UI can finish and the wait
// cannot deadlock on it. The UI thread must wait only through these.
//
// Time-outs and sleeps read the framework clock. With the real clock they are exact (at least the time
// asked). Under the test clock (AfxSetTestClock) nothing waits out test time for real:
// - Sleep(ms) advances the test clock by ms, serves the inbox on the UI thread, yields and returns; while
//   a test's thread pumps the clock, it waits instead until the pump has moved the clock on by ms, so a
//   loop that polls with Sleep cannot run the clock away from the work it waits for;
// - a timed wait (CEvent::Lock(ms), WaitForSingleObject, AfxWaitFor) waits for real at most
//   min(ms, kTestClockGraceMs) for its condition; if the condition has not come by then, it advances the
//   test clock to its deadline and returns its time-out answer (AfxWaitFor checks the predicate once more
//   after the clock moved). It also ends as soon as another thread moves the test clock past the deadline;
//   while a test's thread pumps the clock (AfxSetTestClockPumped), it has no grace and ends on the test
//   clock alone (or, at the latest, after its time-out in real time), since a worker that pauses on the
//   real clock between passes may well answer later than the grace;
// - INFINITE waits and AfxJoinThread wait for real and never move the clock.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "FwObject.h"
#include "WinTypes.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Real milliseconds a timed wait under the test clock gives its condition before it times out.
constexpr DWORD kTestClockGraceMs = 50;

class CSyncObject : public CObject {
public:
    // TRUE when acquired, FALSE on time-out.
    virtual BOOL Lock(DWORD timeoutMs = INFINITE) = 0;
    virtual BOOL Unlock() = 0;
};

// An event, automatic or manual reset, as the program's worker hand-shakes use it.
class CEvent : public CSyncObject {
public:
    // initiallyOwn: starts signalled. manualReset: stays signalled until ResetEvent; otherwise one
    // successful Lock resets it.
    explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE);
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    BOOL SetEvent();
    BOOL ResetEvent();
    // Releases the threads waiting now (manual reset: all of them; automatic: one) and leaves the
    // event reset; with nobody waiting it only resets.
    BOOL PulseEvent();

    BOOL Lock(DWORD timeoutMs = INFINITE) override;
    BOOL Unlock() override { return TRUE; }

private:
    bool TryTake(unsigned long long pulseSeen);  // event mutex held
    void Signalled();                            // event mutex held: wakes the waiters

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled;
    const bool m_manualReset;
    unsigned long long m_pulses = 0;  // counts pulses of a manual-reset event
    int m_waiters = 0;
    int m_pulseTokens = 0;            // waiters an automatic pulse still releases
};

// Called by SetEvent and PulseEvent of every event between changing its state and waking its waiters, with
// the event's mutex held; null (the default) calls nothing. Lets a test hold a setter there.
using AfxEventSignalHook = void (*)(CEvent* event);
void AfxSetEventSignalHookForTest(AfxEventSignalHook hook);

// A recursive lock, as a Windows critical section is. Lock does not serve the UI inbox: a worker never
// sends to the UI while holding a lock that the UI takes.
class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    // The time-out is ignored: a critical section always waits.
    BOOL Lock(DWORD timeoutMs = INFINITE) override;
    BOOL Unlock() override;

private:
    std::recursive_mutex m_mutex;
};

// Holds a sync object for a scope; unlocks on destruction when locked.
class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    BOOL Lock(DWORD timeoutMs = INFINITE);
    BOOL Unlock();
    BOOL IsLocked() const { return m_locked; }

private:
    CSyncObject* m_object;
    BOOL m_locked = FALSE;
};

// WAIT_OBJECT_0 when the object was acquired, WAIT_TIMEOUT on time-out, WAIT_FAILED for null.
DWORD WaitForSingleObject(CSyncObject* object, DWORD timeoutMs);

// Sleeps ms; on the UI thread the inbox is served meanwhile.
void Sleep(DWORD ms);

// Waits until predicate() is true (checked at once, then every few milliseconds and whenever the UI
// inbox served something) or the time-out passes; returns whether it became true. INFINITE waits forever.
bool AfxWaitFor(const std::function<bool()>& predicate, DWORD timeoutMs);

// Joins a thread; on the UI thread the inbox is served until it has ended. Does nothing when the
// thread is not joinable.
void AfxJoinThread(std::thread& thread);

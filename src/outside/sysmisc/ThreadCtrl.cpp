#include "ThreadCtrl.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <system_error>

#include "FwCheck.h"
#include "FwClock.h"

namespace {

constexpr int kDefaultIntervalMs = 50;

// A pass that throws must not take the process down with it (an exception leaving a thread ends the
// program); the failure is logged and counts as a 0 result.
template <typename Fn>
int Guarded(const char* what, Fn fn)
{
    try {
        return fn();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "worker thread: %s failed: %s\n", what, e.what());
    } catch (...) {
        std::fprintf(stderr, "worker thread: %s failed\n", what);
    }
    return 0;
}

}  // namespace

CThreadCtrl::CThreadCtrl() : m_nInterval(kDefaultIntervalMs) {}

CThreadCtrl::~CThreadCtrl()
{
    FW_CHECK(!OnWorker(), "a worker object is destroyed by its own thread");
    std::lock_guard<std::mutex> control(m_controlMutex);
    if (m_thread.joinable() && !m_finished) {
        m_baseOnly = true;
#ifndef NDEBUG
        std::fprintf(stderr, "CThreadCtrl: thread still running at destruction; the derived class should call End()\n");
#endif
    }
    StopAndJoin();
}

void CThreadCtrl::Init() {}
int CThreadCtrl::OnIdle() { return 1; }
int CThreadCtrl::DoCommand() { return 1; }
int CThreadCtrl::BeforeThreadStart() { return 1; }
int CThreadCtrl::AfterThreadStart() { return 1; }
int CThreadCtrl::BeforeThreadEnd() { return 1; }
int CThreadCtrl::AfterThreadEnd() { return 1; }

int CThreadCtrl::Start(const char* name)
{
    std::lock_guard<std::mutex> control(m_controlMutex);
    if (m_thread.joinable()) {
        if (!m_finished) return 0;
        m_thread.join();  // ended by itself (BeforeThreadStart refused); start afresh
    }
    m_stop = false;
    m_finished = false;
    m_baseOnly = false;
    m_workerId = std::thread::id();
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "CThreadCtrl: cannot start a thread: %s\n", e.what());
        return 0;
    }
    if (name && *name) {
        char shortName[16] = {};  // the system keeps 15 bytes
        std::strncpy(shortName, name, sizeof shortName - 1);
        pthread_setname_np(m_thread.native_handle(), shortName);
    }
    return 1;
}

int CThreadCtrl::End()
{
    if (OnWorker()) return 0;  // the worker cannot wait for its own end
    std::lock_guard<std::mutex> control(m_controlMutex);
    StopAndJoin();
    return 1;
}

void CThreadCtrl::StopAndJoin()
{
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> wake(m_wakeMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CThreadCtrl::Lock()
{
    m_lock.lock();
    if (m_depth++ == 0) m_owner = std::this_thread::get_id();
    fw::NoteWorkerLock(+1);
}

void CThreadCtrl::UnLock()
{
    // An UnLock by a thread that does not hold the lock would corrupt the mutex; it is ignored.
    if (m_owner.load() != std::this_thread::get_id()) return;
    fw::NoteWorkerLock(-1);
    if (--m_depth == 0) m_owner = std::thread::id();
    m_lock.unlock();
}

bool CThreadCtrl::OnWorker() const { return !m_finished && m_workerId.load() == std::this_thread::get_id(); }

void CThreadCtrl::Run()
{
    m_workerId = std::this_thread::get_id();
    // A test's pump waits for this worker (AfxPaceThread) as long as it runs.
    AfxPaceThread(true);
    struct Unpace {
        ~Unpace() { AfxPaceThread(false); }
    } unpace;
    if (!Guarded("BeforeThreadStart", [this] { return BeforeThreadStart(); })) {
        m_finished = true;
        return;
    }
    Guarded("AfterThreadStart", [this] { return AfterThreadStart(); });
    while (!m_stop && !m_baseOnly) {
        Guarded("DoCommand", [this] { return DoCommand(); });
        if (m_baseOnly) break;
        Guarded("OnIdle", [this] { return OnIdle(); });
        Pause();
    }
    if (!m_baseOnly) {
        Guarded("BeforeThreadEnd", [this] { return BeforeThreadEnd(); });
        Guarded("AfterThreadEnd", [this] { return AfterThreadEnd(); });
    }
    m_finished = true;
}

void CThreadCtrl::Pause()
{
    Lock();
    const int ms = m_nInterval;
    UnLock();
    if (ms <= 0) {
        // A worker without pauses polls as fast as it can: it holds no one's clock.
        AfxPacedThreadWaits(std::numeric_limits<std::int64_t>::max());
        std::this_thread::yield();
        return;
    }
    AfxPacedThreadRuns();
    std::unique_lock<std::mutex> wake(m_wakeMutex);
    if (AfxIsTestClockPumped()) {
        // A test's thread runs the program's clock faster than real time: the pause is the program's time,
        // as the time-outs of the requests the next pass takes are, so it ends when that clock has moved on
        // (or after its length in real time at the latest).
        const std::int64_t end = AfxTickCount64() + ms;
        const auto realEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        const AfxPacedWait paced(end);
        while (!m_stop && AfxTickCount64() < end && AfxIsTestClockPumped() && std::chrono::steady_clock::now() < realEnd)
            m_wake.wait_for(wake, std::chrono::microseconds(200), [this] { return m_stop.load(); });
        return;
    }
    const AfxPacedWait paced(std::numeric_limits<std::int64_t>::max());
    m_wake.wait_for(wake, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

// Base of the worker objects (camera worker, observation controller, image matcher): one thread per object
// that runs DoCommand and OnIdle pass after pass, and one re-entrant lock around the object's shared fields.
//
// The thread, once started:
//   BeforeThreadStart (a 0 result ends the thread here), AfterThreadStart,
//   then passes of DoCommand, OnIdle and a pause of m_nInterval ms, until End,
//   then BeforeThreadEnd and AfterThreadEnd.
// A 0 result of DoCommand or OnIdle does not stop the loop. Neither the constructor nor Start calls Init: a
// derived class calls its own Init where it needs it.
//
// Destruction rule: a derived class whose thread may still run calls End() first thing in its own
// destructor, while the whole object still exists. The base destructor ends a thread it still finds
// running as a safety net, without further virtual calls (no BeforeThreadEnd/AfterThreadEnd): by then the
// derived part is gone.
//
// Lock/UnLock may be taken by any thread and nest on the holding thread; each is reported to the framework
// (fw::NoteWorkerLock) so that a cross-thread send made while holding a worker lock is refused instead of
// deadlocking. Do not call End while holding the object's lock: the last pass may be waiting for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CThreadCtrl {
public:
    CThreadCtrl();
    virtual ~CThreadCtrl();

    virtual void Init();
    virtual int OnIdle();
    virtual int DoCommand();
    virtual int BeforeThreadStart();
    virtual int AfterThreadStart();
    virtual int BeforeThreadEnd();
    virtual int AfterThreadEnd();

    // Starts the worker thread; the name (may be null) names the thread for debuggers. 0 when it already runs.
    int Start(const char* name);
    // Stops the thread and returns once its last pass and the end steps have finished; wakes a pause at
    // once. 0 only when called from the worker thread itself, which cannot wait for itself.
    int End();

    void Lock();
    void UnLock();

protected:
    // Pause between two passes in ms, 0 for none. Read by the worker under the object's lock before each
    // pause, so write it on the worker or under Lock.
    int m_nInterval;

private:
    void Run();
    void Pause();
    void StopAndJoin();
    bool OnWorker() const;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};     // the thread function has returned
    std::atomic<bool> m_baseOnly{false};     // set by the base destructor: no more virtual calls
    std::atomic<std::thread::id> m_workerId{};  // set by the worker itself as it begins

    std::mutex m_wakeMutex;
    std::condition_variable m_wake;

    std::recursive_mutex m_lock;
    std::atomic<std::thread::id> m_owner{};  // thread that holds m_lock
    int m_depth = 0;                          // nesting of the holder; touched only by the holder
    std::mutex m_controlMutex;                // serialises Start and End
};

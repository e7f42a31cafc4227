// Scope guards of the camera worker's two locks (see CcdCtrl.h for their order).
#pragma once

#include "Sync.h"
#include "ThreadCtrl.h"

class CCcdWorkerLock {
public:
    explicit CCcdWorkerLock(CThreadCtrl* worker) : m_worker(worker) { m_worker->Lock(); }
    ~CCcdWorkerLock() { m_worker->UnLock(); }
    CCcdWorkerLock(const CCcdWorkerLock&) = delete;
    CCcdWorkerLock& operator=(const CCcdWorkerLock&) = delete;

private:
    CThreadCtrl* m_worker;
};

class CCcdDeviceLock {
public:
    explicit CCcdDeviceLock(CCriticalSection& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CCcdDeviceLock() { m_lock.Unlock(); }
    CCcdDeviceLock(const CCcdDeviceLock&) = delete;
    CCcdDeviceLock& operator=(const CCcdDeviceLock&) = delete;

private:
    CCriticalSection& m_lock;
};

// The frame lock of the guide images, when the controller handed one over (none: nothing to hold).
class CCcdFrameLock {
public:
    explicit CCcdFrameLock(CCriticalSection* lock) : m_lock(lock)
    {
        if (m_lock) m_lock->Lock();
    }
    ~CCcdFrameLock()
    {
        if (m_lock) m_lock->Unlock();
    }
    CCcdFrameLock(const CCcdFrameLock&) = delete;
    CCcdFrameLock& operator=(const CCcdFrameLock&) = delete;

private:
    CCriticalSection* m_lock;
};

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

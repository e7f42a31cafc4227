// Holds the controller's re-entrant lock for one scope.
#pragma once

#include "ThreadCtrl.h"

class CCatLock {
public:
    explicit CCatLock(CThreadCtrl* owner) : m_owner(owner) { m_owner->Lock(); }
    ~CCatLock() { m_owner->UnLock(); }
    CCatLock(const CCatLock&) = delete;
    CCatLock& operator=(const CCatLock&) = delete;

private:
    CThreadCtrl* m_owner;
};

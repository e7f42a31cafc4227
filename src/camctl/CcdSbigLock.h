// The process-wide driver lock of the SBIG camera class, shared by its source files.
#pragma once

#include <vector>

#include "CcdSbig.h"

namespace sbiglock {
void Acquire();
// Lets one level go and returns the levels the calling thread still holds.
int Release();
}  // namespace sbiglock

class CCcdSbig::CDriverLock {
public:
    explicit CDriverLock(CCcdSbig* camera) : m_camera(camera) { sbiglock::Acquire(); }
    ~CDriverLock() { Release(); }
    CDriverLock(const CDriverLock&) = delete;
    CDriverLock& operator=(const CDriverLock&) = delete;

    // Lets the lock go; the messages kept meanwhile are shown once the thread holds no level any more.
    void Release()
    {
        if (!m_held) return;
        m_held = false;
        std::vector<Message> messages;
        if (CCcdSbig::DriverLockDepth() == 1) messages.swap(m_camera->m_Pending);
        sbiglock::Release();
        CCcdSbig::Deliver(messages);
    }

private:
    CCcdSbig* m_camera;
    bool m_held = true;
};

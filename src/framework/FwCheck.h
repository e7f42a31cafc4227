// Always-on checks of the framework's own rules (calls on the UI thread only, no worker lock held across a
// cross-thread send). They stay on in every build, unlike assert.
#pragma once

namespace fw {

// Reports a broken rule and aborts: a test run fails loudly instead of deadlocking later.
[[noreturn]] void CheckFailed(const char* what, const char* file, int line);

// Worker locks (CThreadCtrl::Lock) held by the calling thread. The worker base counts them so that a
// cross-thread SendMessage can refuse to wait while the UI thread might need the same lock.
void NoteWorkerLock(int delta);
int WorkerLocksHeld();

}  // namespace fw

#define FW_CHECK(cond, what)                                   \
    do {                                                       \
        if (!(cond)) ::fw::CheckFailed((what), __FILE__, __LINE__); \
    } while (0)

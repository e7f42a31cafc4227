/*
 * Reports a broken rule on stderr and aborts, and keeps a per-thread count of worker locks changed
 * by signed deltas.
 */
#include "FwCheck.h"

#include <cstdio>
#include <cstdlib>

namespace fw {

namespace {
thread_local int t_workerLocks = 0;
}

void CheckFailed(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "framework check failed: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

void NoteWorkerLock(int delta) { t_workerLocks += delta; }
int WorkerLocksHeld() { return t_workerLocks; }

}  // namespace fw

// The one hand-off from worker threads to the user-interface (UI) thread: a mutex-guarded FIFO drained by
// the UI thread's event loop (nested loops included) and by every framework wait on the UI thread.
// Cross-thread SendMessage and PostMessage go through it, so a worker's posts and sends keep their order.
#pragma once

#include <functional>

#include "WinTypes.h"

namespace fw {

// True on the thread that runs the QApplication (the UI thread).
bool IsUiThread();

// Runs fn on the UI thread and waits for its result. Called on the UI thread it simply calls fn.
// The caller must hold no worker lock (checked).
LRESULT SendToUi(std::function<LRESULT()> fn);

// Queues fn for the UI thread and returns at once. Called on the UI thread it is queued as well.
void PostToUi(std::function<void()> fn);

// Serves everything queued so far; framework waits on the UI thread call it. No effect elsewhere.
void DrainUiInbox();

}  // namespace fw

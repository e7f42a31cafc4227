// Idle processing: CWinApp::OnIdle(count) runs when the UI thread's event loop is about to wait, once per
// burst of events, again with count + 1 while it returns TRUE (unless events arrive first, which starts
// over at 0). It never runs while a modal dialog or a popup menu is open, and after a pass that returns
// FALSE nothing runs until the next event. The base OnIdle updates the main frame's bars.
#pragma once

#include "WinTypes.h"

// Hooks the UI thread's event loop; the application object calls it. Idempotent.
void AfxInstallIdleHook();
// Tests: runs one idle pass now (OnIdle from count 0 while it returns TRUE); returns the passes made.
int AfxTestRunIdle();

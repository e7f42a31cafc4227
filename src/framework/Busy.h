// Keeping the user interface alive during long work on the UI thread.
#pragma once

#include "WinTypes.h"

// Processes the pending events while user input is held off: key presses are eaten (Esc is latched) up to
// an Esc, the keys after it stay queued for the application; mouse presses, wheel turns and the user's
// close requests are dropped, paints and timers run. Returns FALSE once Esc was pressed (the latch is
// consumed), TRUE to go on. Called between bands of work.
BOOL AfxBusyContinue();
// How many times AfxBusyContinue has answered FALSE: work that failed while this grew was stopped by the
// user.
UINT AfxBusyStopCount();

// Processes every pending event, user input included, as the device waits and batch runs need.
void AfxPumpMessages();

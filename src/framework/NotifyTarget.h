// The window a control tells about its changes: the nearest window above it that is not a control itself
// (a dialog, a toolbar, a frame). Our own Qt widgets that send notifications (the outside slider library)
// ask for it here. UI thread.
#pragma once

#include "Wnd.h"

CWnd* AfxGetNotifyTarget(QWidget* control);

/*
 * Finds the window a control notifies; a null control gives null.
 */
#include "NotifyTarget.h"

#include "WndInternal.h"

CWnd* AfxGetNotifyTarget(QWidget* control) { return control ? fw::NotifyTarget(control) : nullptr; }

// What the camera dialog tests read back from a dialog's items.
#pragma once

#include "TestControls.h"
#include "Wnd.h"

// Whether item id of dialog takes input (its text is read with AfxTestText).
inline BOOL Enabled(CWnd* dialog, int id) { return dialog->GetDlgItem(id)->IsWindowEnabled(); }

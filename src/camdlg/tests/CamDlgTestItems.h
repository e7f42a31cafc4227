// What the camera dialog tests read back from a dialog's items.
#pragma once

#include "FwString.h"
#include "Wnd.h"

// The text of item id of dialog.
inline CString Text(CWnd* dialog, int id)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    return text;
}

inline BOOL Enabled(CWnd* dialog, int id) { return dialog->GetDlgItem(id)->IsWindowEnabled(); }

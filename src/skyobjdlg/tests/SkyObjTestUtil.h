// Shared step of the sky-object dialog tests: reading a control's text.
#pragma once

#include <string>

#include "Wnd.h"

namespace skyobjtest {

inline std::string Text(CWnd* d, int id)
{
    CString text;
    d->GetDlgItemText(id, text);
    return text.GetString();
}

}  // namespace skyobjtest

// Texts of the guiding library's string table (res/strings.txt).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

constexpr UINT IDS_GUIDEDLG_SLEW_ABORTED = 23300;  // the telescope's slew was stopped

// The text of a string id through the application's resource lookup; empty when no table has it.
CString GuideDlgString(UINT id);

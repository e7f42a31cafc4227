// Texts of this library's string table (progress captions and reports, ids 6101 to 6177).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

// The text of a string id through the application's resource lookup; empty when no table has it.
CString ImgLoadString(UINT id);

// Texts of the batch dialogs' string table (res/strings.txt).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

// The text of a string id through the application's resource lookup; empty when no table has it.
CString BatchString(UINT id);

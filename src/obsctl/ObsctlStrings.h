// Texts of the observation controller's plan-file messages (string ids 6950 to 6958).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

enum : UINT {
    IDS_PLAN_BAD_LINE = 6950,       // %s file, %d line number, %s reason, %s the line
    IDS_PLAN_NO_EXPOSURE = 6951,
    IDS_PLAN_BAD_VALUE = 6952,      // %s key, %s value
    IDS_PLAN_BAD_NAME = 6953,
    IDS_PLAN_LINE_TOO_LONG = 6954,
    IDS_PLAN_CONTROL_CHAR = 6955,
    IDS_PLAN_OPEN_FAILED = 6956,    // %s file
    IDS_PLAN_FILE_TOO_BIG = 6957,   // %s file, %d kilobytes
    IDS_PLAN_SAVE_FAILED = 6958,    // %s file
};

// The text of a string id; the built-in text when no table has it.
CString ObsctlString(UINT id);

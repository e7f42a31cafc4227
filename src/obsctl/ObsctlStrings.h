// Texts of the observation controller: its prompts and defaults (string ids 6002 to 6009) and its
// plan-file messages (6950 to 6958).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

enum : UINT {
    IDS_CAT_NEW_SITE_NAME = 6002,   // %d counter
    IDS_CAT_FIRST_SITE = 6003,      // the built-in site, in the site's text form
    IDS_CAT_OBSERVER_DEFAULT = 6004,
    IDS_CAT_ASK_SYNC = 6005,
    IDS_CAT_ASK_GOTO = 6006,
    IDS_CAT_BELOW_HORIZON = 6009,
};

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

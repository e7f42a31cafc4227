// Texts of the observation controller (res/strings.txt): camera texts, progress messages, prompts, defaults
// and built-in filter sets (string ids 6000 to 6024), plan-file messages (6950 to 6958) and the messages of
// lost frames and gotos (6960 to 6963).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

enum : UINT {
    IDS_CAT_CCD_MAKER = 6000,       // camera maker of a frame read from the camera
    IDS_CAT_CCD_MODEL = 6001,       // its camera model
    IDS_CAT_NEW_SITE_NAME = 6002,   // %d counter
    IDS_CAT_FIRST_SITE = 6003,      // the built-in site, in the site's text form
    IDS_CAT_OBSERVER_DEFAULT = 6004,
    IDS_CAT_ASK_SYNC = 6005,
    IDS_CAT_ASK_GOTO = 6006,
    IDS_CAT_FILTER_CHANGING = 6007,
    IDS_CAT_GOTO_RUNNING = 6008,
    IDS_CAT_BELOW_HORIZON = 6009,
    IDS_CAT_GUIDE_SETTLE = 6010,     // %05.1f seconds left
    IDS_CAT_DARK_EXPOSING = 6011,    // %05.1f seconds
    IDS_CAT_EXPOSING = 6012,         // %s frame kind, %03d frame, %03d frames, %05.1f seconds
    IDS_CAT_DARK_SUFFIX = 6013,
    IDS_CAT_FLAT_SUFFIX = 6014,
    IDS_CAT_NO_MULTI_OPERATION = 6015,  // %s the two cameras
    IDS_CAT_FILTER_MOVING = 6016,
    IDS_CAT_FILTERS_CFW5 = 6017,     // built-in filter sets: names|labels|exposure factors, six each
    IDS_CAT_FILTERS_CFW8 = 6018,
    IDS_CAT_FILTERS_GENERIC = 6019,
    IDS_CAT_FILTERS_CFW402 = 6020,
    IDS_CAT_FILTERS_CFW9 = 6021,
    IDS_CAT_GOTO_SETTLING = 6022,
    IDS_CAT_START_TIME_WAIT = 6024,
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

enum : UINT {
    IDS_CAT_START_LOST = 6960,       // %d frame, %d frames
    IDS_CAT_READ_LOST = 6961,        // %d frame, %d frames
    IDS_CAT_DARK_READ_LOST = 6962,
    IDS_CAT_GOTO_FAILED = 6963,
};

// The text of a string id; empty when no table has it.
CString ObsctlString(UINT id);

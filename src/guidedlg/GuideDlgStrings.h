// Texts of the guiding library's string table (res/strings.txt).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

constexpr UINT IDS_GUIDEDLG_SLEW_ABORTED = 23300;       // the telescope's slew was stopped
constexpr UINT IDS_GUIDEDLG_CALIB_FAILED = 23307;       // a calibration did not start or failed
constexpr UINT IDS_GUIDEDLG_RA_TOO_FAR = 23308;         // relay calibration results 1 .. 4
constexpr UINT IDS_GUIDEDLG_DEC_TOO_FAR = 23309;
constexpr UINT IDS_GUIDEDLG_RA_TOO_SHORT = 23310;
constexpr UINT IDS_GUIDEDLG_DEC_TOO_SHORT = 23311;
constexpr UINT IDS_GUIDEDLG_END_CONFIRM = 23312;      // the guide status bar's close
constexpr UINT IDS_GUIDEDLG_RELAY_TOO_LONG = 23314;     // result 5
constexpr UINT IDS_GUIDEDLG_BACKLASH_TOO_LONG = 23315;  // result 7
constexpr UINT IDS_GUIDEDLG_CALIB_ABORTED = 23316;      // result 8
constexpr UINT IDS_GUIDEDLG_CALIB_DONE = 23317;
constexpr UINT IDS_GUIDEDLG_CALIB_CONFIRM = 23318;      // %s: the telescope's note
constexpr UINT IDS_GUIDEDLG_INI_FILTER = 23329;
constexpr UINT IDS_GUIDEDLG_BAD_FILE = 23330;
constexpr UINT IDS_GUIDEDLG_START = 23331;
constexpr UINT IDS_GUIDEDLG_STOP = 23332;
constexpr UINT IDS_GUIDEDLG_NO_STAR = 23333;
constexpr UINT IDS_GUIDEDLG_SELECT_FOLDER = 23335;
constexpr UINT IDS_GUIDEDLG_FOLDER_PLACE = 23336;
constexpr UINT IDS_GUIDEDLG_SEQ_START = 23337;         // the sequential list's start and abort button
constexpr UINT IDS_GUIDEDLG_SEQ_ABORT = 23338;
constexpr UINT IDS_GUIDEDLG_SEQ_CLEAR_ASK = 23339;
constexpr UINT IDS_GUIDEDLG_SEQ_DELETE_ASK = 23340;
constexpr UINT IDS_GUIDEDLG_SEQ_COORDINATES = 23341;    // a target's description by its coordinates
constexpr UINT IDS_GUIDEDLG_SEQ_TOTAL = 23342;          // %d minutes, %d seconds
constexpr UINT IDS_GUIDEDLG_SEQ_PAST_ASK = 23343;
constexpr UINT IDS_GUIDEDLG_SEQ_ORDER_ASK = 23344;
constexpr UINT IDS_GUIDEDLG_SEQ_GUIDING = 23345;
constexpr UINT IDS_GUIDEDLG_AO_X_TOO_FAR = 23346;       // AO calibration results 1 .. 4
constexpr UINT IDS_GUIDEDLG_AO_Y_TOO_FAR = 23347;
constexpr UINT IDS_GUIDEDLG_AO_X_TOO_SHORT = 23348;
constexpr UINT IDS_GUIDEDLG_AO_Y_TOO_SHORT = 23349;
constexpr UINT IDS_GUIDEDLG_TRACKBOX_4 = 23350;         // 23350 .. 23352: the track box choices
constexpr UINT IDS_GUIDEDLG_TEST_START = 23353;
constexpr UINT IDS_GUIDEDLG_TEST_END = 23354;
constexpr UINT IDS_GUIDEDLG_CALIB_CODE = 23380;         // %d: a result code that has no text of its own
constexpr UINT IDS_GUIDEDLG_GUIDE_NOT_ENDED = 23400;    // the worker did not leave guiding in time

constexpr UINT IDS_GUIDEDLG_SEQ_BAD_NAMES = 23450;      // %s the list file, %s the names refused

// The text of a string id through the application's resource lookup; empty when no table has it.
CString GuideDlgString(UINT id);

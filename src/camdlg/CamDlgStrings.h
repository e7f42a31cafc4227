// Texts of the camera dialogs' string table (res/strings.txt).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

constexpr UINT IDS_CAMDLG_SELECT_FOLDER = 21042;     // title and OK text of the folder chooser
constexpr UINT IDS_CAMDLG_FOLDER_PLACE = 21043;      // its folder label
constexpr UINT IDS_CAMDLG_SEND_DATE_WARNING = 21044;  // an hour offset may swing the tube into the mount
constexpr UINT IDS_CAMDLG_SITE_NAME_TOO_LONG = 21045;
constexpr UINT IDS_CAMDLG_SITE_NAME_EMPTY = 21046;
// The device dialog: camera type names (21047..21053), messages and the connect buttons' two texts.
constexpr UINT IDS_CAMDLG_CCD_NONE = 21047;
constexpr UINT IDS_CAMDLG_CCD_SBIG = 21048;
constexpr UINT IDS_CAMDLG_CCD_BJ = 21049;
constexpr UINT IDS_CAMDLG_CCD_BT200 = 21050;
constexpr UINT IDS_CAMDLG_CCD_NIL = 21051;
constexpr UINT IDS_CAMDLG_CCD_SBIG_TRACKING = 21052;
constexpr UINT IDS_CAMDLG_CCD_BT200_SUB = 21053;
constexpr UINT IDS_CAMDLG_CCD_BUSY = 21054;
constexpr UINT IDS_CAMDLG_ASK_DISCONNECT_MAIN = 21055;
constexpr UINT IDS_CAMDLG_ASK_CONNECT_MAIN = 21056;
constexpr UINT IDS_CAMDLG_ASK_DISCONNECT_SUB = 21057;
constexpr UINT IDS_CAMDLG_ASK_CONNECT_SUB = 21058;
constexpr UINT IDS_CAMDLG_ASK_DISCONNECT_BOTH = 21059;
constexpr UINT IDS_CAMDLG_ASK_CONNECT_BOTH = 21060;
constexpr UINT IDS_CAMDLG_ASK_DISCONNECT_TEL = 21061;
constexpr UINT IDS_CAMDLG_ASK_CONNECT_TEL = 21062;
constexpr UINT IDS_CAMDLG_ASK_DELETE_SITE = 21063;
constexpr UINT IDS_CAMDLG_OBSERVER_ASCII = 21064;
constexpr UINT IDS_CAMDLG_CONNECT_MAIN = 21065;  // the disconnect text follows each connect text
constexpr UINT IDS_CAMDLG_CONNECT_SUB = 21067;
constexpr UINT IDS_CAMDLG_CONNECT_BOTH = 21069;
constexpr UINT IDS_CAMDLG_CONNECT_TEL = 21071;
constexpr UINT IDS_CAMDLG_FILTER_LABEL = 21181;       // a filter label of other than ASCII letters, digits and "_"
constexpr UINT IDS_CAMDLG_SUBARRAY_TOO_LARGE = 21074;  // a selection beyond the binned chip
constexpr UINT IDS_CAMDLG_NOT_A_NUMBER = 21182;        // a numeric field holding other than a number

// The text of a string id through the application's resource lookup; empty when no table has it.
CString CamDlgString(UINT id);

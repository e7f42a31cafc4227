// Texts of the camera dialogs' string table (res/strings.txt).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

constexpr UINT IDS_CAMDLG_SELECT_FOLDER = 21042;     // title and OK text of the folder chooser
constexpr UINT IDS_CAMDLG_FOLDER_PLACE = 21043;      // its folder label
constexpr UINT IDS_CAMDLG_SEND_DATE_WARNING = 21044;  // an hour offset may swing the tube into the mount
constexpr UINT IDS_CAMDLG_FILTER_LABEL = 21045;       // a filter label of other than ASCII letters, digits and "_"
constexpr UINT IDS_CAMDLG_SUBARRAY_TOO_LARGE = 21046;  // a selection beyond the binned chip

// The text of a string id through the application's resource lookup; empty when no table has it.
CString CamDlgString(UINT id);

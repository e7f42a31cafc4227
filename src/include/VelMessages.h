// Message numbers the libraries and the program share, and their codes.
#pragma once

#include "ProgressSend.h"
#include "WinTypes.h"

// Image-view messages, answered by the image view; rectangles in image coordinates.
constexpr UINT WM_IMG_PALETTECHANGED = WM_USER + 0;
constexpr UINT WM_IMG_REDRAW = WM_USER + 5;
constexpr UINT WM_IMG_PREVIEWSTART = WM_USER + 6;
constexpr UINT WM_IMG_NEXTBAND = WM_USER + 7;
constexpr UINT WM_IMG_GETIMAGE = WM_USER + 8;
constexpr UINT WM_IMG_GETSELECTION = WM_USER + 10;
constexpr UINT WM_IMG_ZOOM = WM_USER + 11;
constexpr UINT WM_IMG_SCROLL = WM_USER + 12;
constexpr UINT WM_IMG_SETLEVELPERCENT = WM_USER + 13;
constexpr UINT WM_IMG_REDRAWSTEP = WM_USER + 14;
constexpr UINT WM_IMG_BLINKBUFFER = WM_USER + 15;
constexpr UINT WM_IMG_BLINKSHOW = WM_USER + 16;
constexpr UINT WM_IMG_GETREADPARAM = WM_USER + 18;
constexpr UINT WM_IMG_SETIMAGE = WM_USER + 19;
constexpr UINT WM_IMG_SETREADPARAM = WM_USER + 20;
constexpr UINT WM_IMG_LEVELSTEP = WM_USER + 21;

// The progress gauge of the main window's status bar (or of a given window): WM_STATUS_BAR_GAUGE and
// its PROGRESS_* codes come with the framework's sender.

// Controller and camera messages.
constexpr UINT WM_CAT_NEWIMAGE = WM_USER + 28;        // lParam: CCatShot*, deleted by the receiver
constexpr UINT WM_MAKE_NEW_FOCUS_IMAGE = WM_USER + 30;
constexpr UINT WM_CAT_SWAPCAMERA = WM_USER + 31;
constexpr UINT WM_CAT_ACTIVECAMERA = WM_USER + 32;    // wParam: the camera chosen
constexpr UINT WM_GUIDE_PROGRESS = WM_USER + 33;      // texts are heap copies freed by the receiver
constexpr UINT WM_UNMAKE_OLD_FOCUS_IMAGE = WM_USER + 36;
constexpr UINT WM_CAT_EVENT = WM_USER + 37;           // wParam: CatEvent
constexpr UINT WM_TEL_CONNECTION = WM_USER + 1200;    // lParam: telescope connected
constexpr UINT WM_TEL_COMMAND = WM_USER + 1701;       // wParam: 1000 goto, 1001 sync, 1002 abort

// Chart messages to the main frame.
constexpr UINT WM_CHART_CLICKDATA = WM_USER + 24;
constexpr UINT WM_CHART_ANGLEOFFIELD = WM_USER + 29;
constexpr UINT WM_CHART_CONTROLCHANGED = WM_USER + 34;
constexpr UINT WM_CHARTDLG_CLOSED = WM_USER + 1000;   // lParam: the dialog's template id
constexpr UINT WM_CHART_TARGETUPDATE = WM_USER + 1100;
// The date dialog to itself: rebuild the calendar from the fields.
constexpr UINT WM_DRAWCALENDER = WM_USER + 900;

// Plate-matching phases, sent by the matcher to the window the controller names; wParam: progress.
constexpr UINT WM_MATCH_DETECT = WM_USER + 1034;
constexpr UINT WM_MATCH_PAIR = WM_USER + 1035;
constexpr UINT WM_MATCH_FINE = WM_USER + 1036;

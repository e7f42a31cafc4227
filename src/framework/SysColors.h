// The application's table of the 25 system colours. It starts from the application palette; SetSysColors
// changes the table and applies a palette derived from it to this application only (button face to Button
// and Window, window to Base, text colours to Text/WindowText/ButtonText, highlight, grey text to disabled
// text, shadows and lights, tool tips), the application-workspace colour to the MDI areas' background and
// the menu colours to the menus through a style sheet. AfxRestoreSysColors goes back to the palette the
// application had. Other programs and the desktop are never touched. UI thread.
#pragma once

#include "SystemMetrics.h"

class CBrush;
class QWidget;

constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_DESKTOP = COLOR_BACKGROUND;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int AFX_SYSCOLOR_COUNT = 25;

// Sets count colours of the table; FALSE (and nothing changed) when an index is outside 0..24.
BOOL SetSysColors(int count, const int* indices, const COLORREF* values);
// A solid brush of the colour, owned by the framework (valid until that colour changes).
CBrush* GetSysColorBrush(int index);
// The table and the application palette as they were before the first SetSysColors.
void AfxRestoreSysColors();
// The built-in colour i of the night styles' schemes (0 red, 1 black), which the settings menu's night
// vision puts in force; 0 outside the table.
COLORREF AfxNightSchemeColor(int scheme, int index);
// Puts the whole table of a built-in night scheme (0 red, 1 black) in force, or the ordinary look (-1).
void AfxPutNightScheme(int scheme);
// TRUE while colours other than those the application started with are in force (a night style).
BOOL AfxSysColorsChanged();
// The background the MDI areas take (the application-workspace colour once it was set), for new areas.
void AfxApplyWorkspaceColor(QWidget* mdiArea);

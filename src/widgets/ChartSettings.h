// What the chart display settings dialogs share: the steps of opening and accepting around their own
// queries and statements, and the numeric edits that step in tenths.
//
// Opening: CVelDialog::OnInitDialog, the themed controls (AttachControls last), then
// ChartSettingsRestorePlacement(section); then the dialog's limits, queries and transfer to the controls.
// Accepting: check the fields (a failure shows its message and returns, sending and storing nothing), take
// the values, send the statements, then ChartSettingsAccept: "Show Velar", the placement, IDOK. A dialog that
// sends the redraw inside its last statement calls ChartSettingsClose instead.
//
// A stepped number is held as a count of tenths: the value times ten, cut toward zero. Its stepper moves the
// count by one, keeps it between the bounds (in tenths) and writes count x 0.1 back in the edit's format.
#pragma once

#include "FwString.h"
#include "MsgBox.h"
#include "WinTypes.h"

class CCorVel;
class CDataExchange;
class CDialog;
class CWnd;
struct NMHDR;

// The redraw every settings dialog ends its statements with.
inline constexpr const char* kChartRedraw = "Show Velar";

void ChartSettingsRestorePlacement(CWnd* dialog, const char* section);
// Sends kChartRedraw to chart (nothing without a chart), then ChartSettingsClose.
void ChartSettingsAccept(CDialog* dialog, CCorVel* chart, const char* section);
// Stores the placement under section ("WindowPos") and ends the dialog with IDOK.
void ChartSettingsClose(CDialog* dialog, const char* section);

// The number an edit's text begins with, 0 when it begins with none (blanks before it skipped).
double EditNumber(const CString& text);
int TenthsCount(double value);
// count moved one up or down, then kept within low..high.
int StepTenthsCount(int count, bool up, int low, int high);
// count x 0.1 in format (one double argument, "%.1f" unless given).
CString FormatTenths(int count, const char* format = "%.1f");
// The text after one step of a stepper over text.
CString StepTenthsText(const CString& text, bool up, int low, int high, const char* format = "%.1f");
// text kept within low..high tenths: a count above high becomes high, below low becomes low, each written
// in format; a text inside the bounds comes back as it was typed.
CString ClampTenthsText(const CString& text, int low, int high, const char* format = "%.1f");

// Prepares a spin control of the dialog for tenth steps: a range around its position wide enough that the
// control never stops a step by itself, and no integer written into its edit. The dialog does the step in
// its UDN_DELTAPOS handler and reads the direction with StepperUp.
void PrepareTenthsStepper(CWnd* dialog, int spinId);
bool StepperUp(const NMHDR* notify);
// The handler's step: the edit's text moved one step, bounds in tenths. Returns the new text.
CString StepEdit(CWnd* dialog, int editId, bool up, int low, int high, const char* format = "%.1f");

// A double field shown in format when the controls are written, read as a number when they are taken (a
// text that is no number fails the exchange with the framework's message).
void DDX_TextFormat(CDataExchange* pDX, int id, double& value, const char* format);

// The string stringId filled with the two bounds, shown in a message box with the icon (0 for none). Returns false so a check can "return ChartRangeMessage(...)".
bool ChartRangeMessage(UINT stringId, double low, double high, UINT icon = MB_ICONINFORMATION);

/*
 * Holds a stepped value as an integer between reading an edit and writing it back, so repeated
 * steps gather no rounding error. The text passes through EditNumber, TenthsCount, StepTenthsCount
 * and FormatTenths in turn, and StepEdit runs that chain on a live control. Closing stores the
 * placement under the name that opening reads, so a dialog must pass the same section to both.
 */
#include "ChartSettings.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ChartReply.h"
#include "Controls.h"
#include "CorVel.h"
#include "DataExchange.h"
#include "Dialog.h"
#include "Registry.h"
#include "Resources.h"

namespace {
constexpr const char* kPlacementName = "WindowPos";
constexpr int kStepperReach = 1000000;
}  // namespace

void ChartSettingsRestorePlacement(CWnd* dialog, const char* section)
{
    CRegistry::Read(section, kPlacementName, dialog);
}

void ChartSettingsAccept(CDialog* dialog, CCorVel* chart, const char* section)
{
    if (chart) chart->Doit(kChartRedraw);
    ChartSettingsClose(dialog, section);
}

void ChartSettingsClose(CDialog* dialog, const char* section)
{
    CRegistry::Write(section, kPlacementName, dialog);
    dialog->EndDialog(IDOK);
}

double EditNumber(const CString& text) { return ReplyNumber(text); }

int TenthsCount(double value)
{
    const double count = std::trunc(value * 10.0);
    // Both tests are negated so that NaN, which fails these comparisons, ends at the lower limit.
    // Stopping at half the int range leaves room for a later step of one.
    if (!(count > INT_MIN / 2)) return INT_MIN / 2;
    if (!(count < INT_MAX / 2)) return INT_MAX / 2;
    return static_cast<int>(count);
}

int StepTenthsCount(int count, bool up, int low, int high)
{
    count += up ? 1 : -1;
    // std::clamp needs low <= high. With crossed bounds low wins: low 10 and high 5 give 10.
    return std::clamp(count, low, std::max(low, high));
}

CString FormatTenths(int count, const char* format)
{
    CString text;
    text.Format(format, count * 0.1);
    return text;
}

CString StepTenthsText(const CString& text, bool up, int low, int high, const char* format)
{
    // "12.57" stepped up goes from 125 to 126 and comes back as "12.6" in the default format.
    return FormatTenths(StepTenthsCount(TenthsCount(EditNumber(text)), up, low, high), format);
}

CString ClampTenthsText(const CString& text, int low, int high, const char* format)
{
    const int count = TenthsCount(EditNumber(text));
    if (count > high) return FormatTenths(high, format);
    if (count < low) return FormatTenths(low, format);
    return text;
}

void PrepareTenthsStepper(CWnd* dialog, int spinId)
{
    auto* spin = static_cast<CSpinButtonCtrl*>(dialog->GetDlgItem(spinId));
    if (!spin) return;
    spin->SetRange32(-kStepperReach, kStepperReach);
    spin->SetPos32(0);
}

bool StepperUp(const NMHDR* notify)
{
    return reinterpret_cast<const NMUPDOWN*>(notify)->iDelta > 0;
}

CString StepEdit(CWnd* dialog, int editId, bool up, int low, int high, const char* format)
{
    CString text;
    dialog->GetDlgItemText(editId, text);
    const CString next = StepTenthsText(text, up, low, high, format);
    dialog->SetDlgItemText(editId, next);
    return next;
}

void DDX_TextFormat(CDataExchange* pDX, int id, double& value, const char* format)
{
    // Only writing needs the detour through a string, as DDX_Text for a double takes no format.
    if (pDX->m_bSaveAndValidate) {
        DDX_Text(pDX, id, value);
        return;
    }
    CString text;
    text.Format(format, value);
    DDX_Text(pDX, id, text);
}

bool ChartRangeMessage(UINT stringId, double low, double high, UINT icon)
{
    CString text;
    text.Format(AfxLoadString(stringId), low, high);
    AfxMessageBox(text, MB_OK | icon);
    return false;
}

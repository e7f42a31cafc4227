/*
 * Drives a list of numbers that the derived constructor fills through AddValue. Data exchange and
 * slider setup both walk this list, so a number added there needs no further code here.
 */
#include "FilterDialog.h"

#include "DataExchange.h"
#include "Dc.h"
#include "NumericDDX.h"

namespace {

constexpr UINT kFilterChars = 7;

}  // namespace

BEGIN_MESSAGE_MAP(CFilterDialog, CPicValueDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CFilterDialog::CFilterDialog(UINT templateId, CWnd* parent) : CPicValueDialog(templateId, parent) {}

void CFilterDialog::AddValue(double* value, const CTrackedValue& track, BOOL allowNegative, bool clampTyped, int low,
                             int high, int ticks)
{
    CPicValueDialog::AddValue(track, value, clampTyped ? TRUE : FALSE);
    // The pointer is kept, so it must stay valid as long as the dialog; members of the derived
    // class do.
    m_Values.push_back({track, value, allowNegative, low, high, ticks});
}

void CFilterDialog::DoDataExchange(CDataExchange* dx)
{
    CPicValueDialog::DoDataExchange(dx);
    for (Value& v : m_Values) DDX_Double(dx, v.track.editId, *v.value, v.allowNegative, kFilterChars);
}

BOOL CFilterDialog::OnInitDialog()
{
    CPicValueDialog::OnInitDialog();
    for (const Value& v : m_Values) v.track.InitTrackbar(this, v.low, v.high, v.ticks, *v.value);
    Show();
    MoveSliders();
    return TRUE;
}

void CFilterDialog::OnPaint()
{
    // Needed although nothing is drawn: it validates the window, and without it WM_PAINT would
    // keep coming.
    CPaintDC dc(this);
    if (m_bFirstPaint) {
        // Cleared first, so a paint during the preview cannot start another.
        m_bFirstPaint = FALSE;
        FirstPreview();
    }
}

void CFilterDialog::OnChoice()
{
    UpdateData(TRUE);
    StartPreView();
}

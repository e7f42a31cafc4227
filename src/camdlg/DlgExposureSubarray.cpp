/*
 * Edits a read-out window as four corner numbers that are kept within the binned chip while the
 * user types or spins. The members hold the state. Each handler first reads the controls into
 * them, then changes or clamps them and, where needed, writes them back. Because writing an edit
 * field raises the same change notification as typing, every exchange runs under a shared quiet
 * counter that the change handler tests. The check box only enables or disables the other controls
 * and leaves the corners alone.
 */
#include "DlgExposureSubarray.h"

#include <algorithm>

#include "CamDlgStrings.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "ui_21225_DlgExposureSubarray.h"

AFX_DIALOG_TEMPLATE(21225, Dlg21225)

namespace {
constexpr UINT kCornerChars = 4;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgExposureSubarray, CDialog)
    ON_BN_CLICKED(IDC_SUB_CHK_SUBARRAY, OnChkSubarray)
    ON_BN_CLICKED(IDC_SUB_BTN_SELECTION, OnBtnSelection)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_SUB_SPN_X1, IDC_SUB_SPN_Y2, OnDeltaposCorner)
    ON_EN_CHANGE(IDC_SUB_EDT_X1, OnChangeCorner)
    ON_EN_CHANGE(IDC_SUB_EDT_Y1, OnChangeCorner)
    ON_EN_CHANGE(IDC_SUB_EDT_X2, OnChangeCorner)
    ON_EN_CHANGE(IDC_SUB_EDT_Y2, OnChangeCorner)
END_MESSAGE_MAP()

CDlgExposureSubarray::CDlgExposureSubarray(CWnd* parent) : CDialog(IDD, parent) {}

// Corners count from zero, so the last unbinned pixel is divided by the factor: a height of 510 at
// binning 2 gives 509 / 2 = 254. A factor below 1 counts as 1, which keeps the division defined.
int CDlgExposureSubarray::MaxX() const { return (m_Camera.m_nImageWidth - 1) / std::max(m_nBinning, 1); }
int CDlgExposureSubarray::MaxY() const { return (m_Camera.m_nImageHeight - 1) / std::max(m_nBinning, 1); }

void CDlgExposureSubarray::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_SUB_CHK_SUBARRAY, m_bSubArray);
    DDX_Int(dx, IDC_SUB_EDT_X1, m_nX1, FALSE, kCornerChars);
    DDX_Int(dx, IDC_SUB_EDT_Y1, m_nY1, FALSE, kCornerChars);
    DDX_Int(dx, IDC_SUB_EDT_X2, m_nX2, FALSE, kCornerChars);
    DDX_Int(dx, IDC_SUB_EDT_Y2, m_nY2, FALSE, kCornerChars);
}

void CDlgExposureSubarray::ReadControls()
{
    ++m_nQuiet;
    UpdateData(TRUE);
    --m_nQuiet;
}

void CDlgExposureSubarray::WriteControls()
{
    // Without the count, filling X1 would call OnChangeCorner, which would read the three corners
    // not yet written back over the new members.
    ++m_nQuiet;
    UpdateData(FALSE);
    --m_nQuiet;
}

BOOL CDlgExposureSubarray::OnInitDialog()
{
    // The base call fills the edit fields from the members, so it needs the same quiet stretch.
    ++m_nQuiet;
    CDialog::OnInitDialog();
    --m_nQuiet;
    UpdateStatus();
    return TRUE;
}

void CDlgExposureSubarray::UpdateStatus()
{
    const BOOL on = m_bSubArray ? TRUE : FALSE;
    for (UINT id = kFirstLabel; id <= kLastLabel; ++id)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
    for (UINT id : {IDC_SUB_EDT_X1, IDC_SUB_EDT_Y1, IDC_SUB_EDT_X2, IDC_SUB_EDT_Y2, IDC_SUB_SPN_X1, IDC_SUB_SPN_Y1,
                    IDC_SUB_SPN_X2, IDC_SUB_SPN_Y2})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
    const bool selection = m_rcSelection.left || m_rcSelection.top || m_rcSelection.right || m_rcSelection.bottom;
    if (CWnd* w = GetDlgItem(IDC_SUB_BTN_SELECTION)) w->EnableWindow(on && selection);
}

void CDlgExposureSubarray::OnChkSubarray()
{
    ReadControls();
    UpdateStatus();
}

BOOL CDlgExposureSubarray::ClampCorners()
{
    // Both ends are held separately and are not put in order, so X1 may stay greater than X2. The
    // inner std::max matters for an empty camera record: width 0 gives MaxX() = -1, and std::clamp
    // requires an upper bound no lower than 0.
    const int x1 = m_nX1, y1 = m_nY1, x2 = m_nX2, y2 = m_nY2;
    m_nX1 = std::clamp(m_nX1, 0, std::max(MaxX(), 0));
    m_nX2 = std::clamp(m_nX2, 0, std::max(MaxX(), 0));
    m_nY1 = std::clamp(m_nY1, 0, std::max(MaxY(), 0));
    m_nY2 = std::clamp(m_nY2, 0, std::max(MaxY(), 0));
    return x1 != m_nX1 || y1 != m_nY1 || x2 != m_nX2 || y2 != m_nY2;
}

void CDlgExposureSubarray::OnDeltaposCorner(NMHDR* header, LRESULT* result)
{
    ReadControls();
    // Only the sign of the delta counts, so each notification moves a corner by one binned pixel.
    // The result of 1 refuses the spin control's own position change.
    const int step = reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1;
    switch (header->idFrom) {
    case IDC_SUB_SPN_X1: m_nX1 += step; break;
    case IDC_SUB_SPN_Y1: m_nY1 += step; break;
    case IDC_SUB_SPN_X2: m_nX2 += step; break;
    case IDC_SUB_SPN_Y2: m_nY2 += step; break;
    default: break;
    }
    ClampCorners();
    WriteControls();
    *result = 1;
}

void CDlgExposureSubarray::OnChangeCorner()
{
    if (m_nQuiet) return;
    ReadControls();
    // Writing back only after a correction leaves the caret alone while valid digits are typed.
    if (ClampCorners()) WriteControls();
}

void CDlgExposureSubarray::OnBtnSelection()
{
    ReadControls();
    const CRect& s = m_rcSelection;
    if (s.right > MaxX() || s.left > MaxX() || s.top > MaxY() || s.bottom > MaxY()) {
        if (AfxMessageBox(CamDlgString(IDS_CAMDLG_SUBARRAY_TOO_LARGE), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
            return;
    }
    // Taken over as it is: the exposure form's own check refuses a window beyond the chip.
    m_nX1 = s.left;
    m_nY1 = s.top;
    m_nX2 = s.right;
    m_nY2 = s.bottom;
    // This write is quiet, so a selection accepted beyond the chip stays as taken until the next
    // typed change or spin step clamps it.
    WriteControls();
}

AFX_GALLERY_WINDOW("camdlg", CDlgExposureSubarray::IDD, CDlgExposureSubarray, AFX_GALLERY_ONE_LOOK, []() {
    CDlgExposureSubarray dialog;
    dialog.m_Camera.m_nImageWidth = 765;
    dialog.m_Camera.m_nImageHeight = 510;
    dialog.m_bSubArray = 1;
    dialog.m_nX1 = 100;
    dialog.m_nY1 = 80;
    dialog.m_nX2 = 499;
    dialog.m_nY2 = 379;
    dialog.m_rcSelection = CRect(120, 90, 360, 250);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

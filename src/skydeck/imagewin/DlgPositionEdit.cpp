/*
 * Edits the two standard points of an image, each with a check box that says whether it is set and
 * a pair of coordinates. OnInitDialog copies the valid points from the image into the members, and
 * typing or the direction buttons then change only the dialog's own values. The image is written
 * in OnOK alone, so cancelling leaves its points as they were.
 */
#include "DlgPositionEdit.h"

#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "Keys.h"
#include "NumericDDX.h"
#include "Resources.h"
#include "SliderCtl.h"
#include "VelImage.h"
#include "ui_1021_DlgPositionEdit.h"

AFX_DIALOG_TEMPLATE(1021, Dlg1021)

BEGIN_MESSAGE_MAP(CDlgPositionEdit, CPicDialog)
    ON_BN_CLICKED(11400, OnPointCheck)
    ON_BN_CLICKED(11401, OnPointCheck)
    ON_MESSAGE(CUSTOM_DIRECTION_BUTTON, OnDirection)
END_MESSAGE_MAP()

namespace {
constexpr UINT kCheck1 = 11400, kCheck2 = 11401;
constexpr UINT kX1 = 11005, kY1 = 11007, kX2 = 11006, kY2 = 11008;
constexpr UINT kButton1 = 11003, kButton2 = 11004;
constexpr UINT kMoveLabels[2] = {11001, 11002};
constexpr UINT kXLabels[2] = {11009, 11010};
constexpr UINT kYLabels[2] = {11011, 11012};
constexpr int kPositionChars = 7;
}  // namespace

CDlgPositionEdit::CDlgPositionEdit(CWnd* parent) : CPicDialog(IDD, parent)
{
    CResourceRegistry::Instance().RegisterLibrary("imagewin");
}

void CDlgPositionEdit::UpdateRegistry(BOOL save, const char* section)
{
    (void)section;
    // The section passed in is ignored, so the dialog's settings stay under this one name whatever
    // the caller gives.
    CPicDialog::UpdateRegistry(save, "DlgPositionEdit");
}

double CDlgPositionEdit::NudgeStep(BOOL shift, BOOL control)
{
    // Control outranks Shift: with both held the step is 0.1.
    if (control) return 0.1;
    return shift ? 10.0 : 1.0;
}

void CDlgPositionEdit::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Check(dx, kCheck1, m_bPoint1);
    DDX_Double(dx, kX1, m_dX1, FALSE, kPositionChars);
    DDX_Double(dx, kY1, m_dY1, FALSE, kPositionChars);
    DDX_Check(dx, kCheck2, m_bPoint2);
    DDX_Double(dx, kX2, m_dX2, FALSE, kPositionChars);
    DDX_Double(dx, kY2, m_dY2, FALSE, kPositionChars);
}

BOOL CDlgPositionEdit::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    if (m_pImage) {
        // The coordinates of a point are taken over only when it is valid; otherwise the members
        // keep what they held.
        m_bPoint1 = m_pImage->IsValidStdPt(0);
        if (m_bPoint1) {
            const CfPoint p = m_pImage->GetStdPt(0);
            m_dX1 = p.fx;
            m_dY1 = p.fy;
        }
        m_bPoint2 = m_pImage->IsValidStdPt(1);
        if (m_bPoint2) {
            const CfPoint p = m_pImage->GetStdPt(1);
            m_dX2 = p.fx;
            m_dY2 = p.fy;
        }
    }
    // The base class filled the controls before the points were read, so they are filled again.
    // This must precede EnableControls, which reads the controls back and would replace the new
    // values with the old contents.
    UpdateData(FALSE);
    EnableControls();
    return TRUE;
}

void CDlgPositionEdit::EnableControls()
{
    // The check boxes are read into the members first, since the enabling below goes by the
    // members.
    UpdateData(TRUE);
    const int on[2] = {m_bPoint1, m_bPoint2};
    const UINT buttons[2] = {kButton1, kButton2};
    const UINT xs[2] = {kX1, kX2}, ys[2] = {kY1, kY2};
    for (int i = 0; i < 2; ++i)
        for (UINT id : {kMoveLabels[i], buttons[i], kXLabels[i], kYLabels[i], xs[i], ys[i]})
            if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on[i] ? TRUE : FALSE);
}

void CDlgPositionEdit::OnPointCheck() { EnableControls(); }

LRESULT CDlgPositionEdit::OnDirection(WPARAM wParam, LPARAM lParam)
{
    // The step follows the keys held now; the nudge adds to the values as they were last read or nudged.
    const double step = NudgeStep((GetKeyState(VK_SHIFT) & 0x8000) != 0, (GetKeyState(VK_CONTROL) & 0x8000) != 0);
    double dx = 0.0, dy = 0.0;
    // The low word of wParam is the direction: 0 lowers y, 1 raises it, 2 raises x and 3 lowers
    // it. With Shift held, direction 2 takes an x of 140.5 to 150.5.
    switch (LOWORD(wParam)) {
    case 0: dy = -step; break;
    case 1: dy = step; break;
    case 2: dx = step; break;
    case 3: dx = -step; break;
    default: return 0;
    }
    // lParam holds the id of the direction button and so selects the point; another id changes
    // nothing.
    if (lParam == kButton1) {
        m_dX1 += dx;
        m_dY1 += dy;
    } else if (lParam == kButton2) {
        m_dX2 += dx;
        m_dY2 += dy;
    } else {
        return 0;
    }
    UpdateData(FALSE);
    return 0;
}

void CDlgPositionEdit::OnOK()
{
    // If an entry cannot be read, the dialog stays open and neither point is changed.
    if (!UpdateData(TRUE)) return;
    if (m_pImage) {
        // An unticked box invalidates the point in the image, and the coordinates still standing
        // in its edits are dropped.
        if (m_bPoint1)
            m_pImage->SetStdPt(0, CfPoint(m_dX1, m_dY1));
        else
            m_pImage->SetInvalidStdPt(0);
        if (m_bPoint2)
            m_pImage->SetStdPt(1, CfPoint(m_dX2, m_dY2));
        else
            m_pImage->SetInvalidStdPt(1);
    }
    CPicDialog::OnOK();
}

AFX_GALLERY_WINDOW("imagewin", CDlgPositionEdit::IDD, CDlgPositionEdit, AFX_GALLERY_ONE_LOOK, []() {
    static CVelImage image(-32, 320, 240, 1, 1.0, 0.0, 1, nullptr, nullptr);
    image.SetStdPt(0, CfPoint(140.5, 170.0));
    CDlgPositionEdit dialog;
    // The image must be set before DoModal, because OnInitDialog takes the points from it.
    dialog.Set(nullptr, &image, nullptr);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

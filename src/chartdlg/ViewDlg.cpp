/*
 * Edits one angle through a slider, an edit field and a spin button, and sends it to the chart on
 * OK. Each control's handler first reads the controls with UpdateData(TRUE), then brings m_dAngle
 * and m_nSlider into line and updates what is shown. A slider move takes the angle from the
 * slider; typing and spinning take the slider from the angle. m_bWriting keeps the dialog's own
 * writes to the edit from being handled as typing.
 */
#include "ViewDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ChartDlgPlacement.h"
#include "ChartReply.h"
#include "Controls.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "MsgBox.h"
#include "Resources.h"
#include "ui_11015_ViewDlg.h"

AFX_DIALOG_TEMPLATE(11015, Dlg11015)

namespace {

constexpr UINT IDS_VIEW_SECTION = 11273;
constexpr UINT IDS_VIEW_VALUE = 11274;
constexpr UINT IDS_VIEW_RANGE = 11236;
constexpr UINT IDS_VIEW_TOO_WIDE = 11237;
constexpr int IDC_GROUP = 1121;
constexpr int IDC_SLIDER = 1071;
constexpr int IDC_EDIT = 1072;
constexpr int IDC_SPIN = 1073;
constexpr int kSliderEnd = 225;

}  // namespace

BEGIN_MESSAGE_MAP(CViewDlg, CVelDialog)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN, OnDeltaposSetAngleSpinView)
    ON_EN_CHANGE(IDC_EDIT, OnChangeSetAngleEditView)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CViewDlg::CViewDlg(CCorVel* chart, CWnd* parent) : CVelDialog(chart, IDD, parent) {}

CViewDlg::CViewDlg(CWnd* parent) : CVelDialog(IDD, parent) {}

double CViewDlg::SliderToAngle(int p)
{
    // Position 180 belongs to the fine part: (225 - 180) x 0.02 + 0.1 = 1.0, the value at which
    // the coarse part would also end.
    if (p < 180) return (180 - p) * 179.0 / 180.0 + 1.0;
    return (kSliderEnd - p) * 0.02 + 0.1;
}

int CViewDlg::AngleToSlider(double a)
{
    // The cut to whole positions loses part of the angle: 45 degrees gives 180 - 44 = 136, and
    // position 136 reads back as about 44.76.
    if (a >= 1.0) return 180 - static_cast<int>((a - 1.0) * 180.0 / 179.0);
    return kSliderEnd - static_cast<int>((a - 0.1) * 50.0);
}

BOOL CViewDlg::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    ChartDlgRestorePlacement(this, IDS_VIEW_SECTION, IDS_VIEW_VALUE);
    m_sldAngle.Attach(IDC_SLIDER, this);
    m_edAngle.Attach(IDC_EDIT, this);
    AttachControls();
    m_edAngle.LimitText(7);
    m_sldAngle.SetRange(0, kSliderEnd);
    m_sldAngle.SetTicFreq(45);
    m_dMaxAngle = AskNumber(m_pCorVel, "? View.Angle.Maximum");
    // Rounding up puts the limit at or just beyond the largest angle: 90 degrees gives 225 - 135 =
    // 90, whose 90.5 degrees SldValToVal then cuts to 90.
    m_nMinSlider = kSliderEnd - static_cast<int>(std::ceil((m_dMaxAngle - 1.0) * 180.0 / 179.0 + 45.0));
    m_dAngle = AskNumber(m_pCorVel, "? View.Angle");
    ValToSldVal();
    ShowFields();
    return TRUE;
}

void CViewDlg::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    CEdit* edit = dynamic_cast<CEdit*>(GetDlgItem(IDC_EDIT));
    if (edit) {
        int start = 0, end = 0;
        edit->GetSel(start, end);
        if (pDX->m_bSaveAndValidate) {
            CString text;
            edit->GetWindowText(text);
            m_dAngle = ReplyNumber(text.Left(255));
        } else {
            CString text;
            text.Format("%-5.1f", m_dAngle);
            edit->SetWindowText(text);
        }
        // Replacing the text moves the caret, so the selection read above is put back.
        edit->SetSel(start, end);
    }
    DDX_Slider(pDX, IDC_SLIDER, m_nSlider);
}

void CViewDlg::ShowFields()
{
    m_bWriting = true;
    UpdateData(FALSE);
    m_bWriting = false;
}

void CViewDlg::ValToSldVal()
{
    // Only the slider is limited here; m_dAngle keeps a typed value above the maximum, so OnOK can
    // still ask about it.
    const double a = std::min(m_dAngle, m_dMaxAngle);
    m_nSlider = AngleToSlider(a);
    if (GetSafeHwnd()) m_sldAngle.SetPos(m_nSlider);
}

void CViewDlg::SldValToVal()
{
    if (m_nSlider < m_nMinSlider) {
        // The angle just read from the edit stays as it is.
        m_nSlider = m_nMinSlider;
        return;
    }
    m_dAngle = std::min(SliderToAngle(m_nSlider), m_dMaxAngle);
}

void CViewDlg::UpdateSliderView()
{
    UpdateData(TRUE);
    SldValToVal();
    ShowFields();
}

void CViewDlg::OnHScroll(UINT, UINT, CScrollBar* bar)
{
    if (bar && bar->GetDlgCtrlID() != IDC_SLIDER) return;
    UpdateSliderView();
}

void CViewDlg::OnChangeSetAngleEditView()
{
    if (m_bWriting || !GetSafeHwnd()) return;
    UpdateData(TRUE);
    ValToSldVal();
}

void CViewDlg::OnDeltaposSetAngleSpinView(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
    // From 1.0 a step up gives 2.0 and a step down 0.9.
    if (delta <= 0)  // up
        m_dAngle += m_dAngle >= 1.0 ? 1.0 : 0.1;
    else
        m_dAngle -= m_dAngle > 1.0 ? 1.0 : 0.1;
    // Steps of 0.1 gather rounding: keep the angle on the tenths the edit shows.
    m_dAngle = std::round(m_dAngle * 10.0) / 10.0;
    m_dAngle = std::max(std::min(m_dAngle, m_dMaxAngle), 0.1);
    ValToSldVal();
    ShowFields();
    *result = 1;
}

void CViewDlg::OnOK()
{
    UpdateData(TRUE);
    // The fixed range is checked before the chart's own maximum; a refusal at either check leaves
    // the dialog open.
    if (m_dAngle < 0.1 || m_dAngle > 180.0) {
        CString text;
        text.Format(AfxLoadString(IDS_VIEW_RANGE), 0.1, 180.0);
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (m_dAngle > m_dMaxAngle) {
        CString text;
        text.Format(AfxLoadString(IDS_VIEW_TOO_WIDE), m_dMaxAngle);
        if (AfxMessageBox(text, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) return;
        m_dAngle = m_dMaxAngle;
    }
    CString statement;
    statement.Format("View.Angle = %f ; Show Velar", m_dAngle);
    if (m_pCorVel) m_pCorVel->Doit(statement);
    ChartDlgStorePlacement(this, IDS_VIEW_SECTION, IDS_VIEW_VALUE);
    EndDialog(IDOK);
}

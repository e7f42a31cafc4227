/*
 * Edits the members a caller has filled in before DoModal and leaves the result in them. Data
 * exchange copies them to the controls on opening and back on OK, where the two numbers are
 * checked against one shared range. The engine pointers are only handed on, to the base class and
 * the colour dialog.
 */
#include "DlgVector.h"

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Resources.h"
#include "SetColorDialog.h"
#include "ui_13101_DlgVector.h"

AFX_DIALOG_TEMPLATE(13101, Dlg13101)

namespace {
constexpr int IDC_VISIBLE = 11014, IDC_SPAN = 11015, IDC_SPAN_SPIN = 11016, IDC_MULTIPLIER = 11017;
constexpr int IDC_MULTIPLIER_SPIN = 11018, IDC_COLOR = 11019;
constexpr int kDependents[] = {11020, 11015, 11016, 11021, 11022, 11017, 11018, 11023, 11019};
constexpr const char* kVectorSection = "Dialog\\Vector";
constexpr int kLow = 1, kHigh = 100;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgVector, CVelDialog)
    ON_BN_CLICKED(IDC_VISIBLE, OnVisible)
    ON_BN_CLICKED(IDC_COLOR, OnVectorColor)
END_MESSAGE_MAP()

CDlgVector::CDlgVector(CCorVel* engine, CCorVel* engine2) : CVelDialog(engine, engine2, IDD, nullptr) {}

BOOL CDlgVector::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    CRegistry::Read(kVectorSection, "WindowPos", this);
    // Four characters still let a value such as 1000 be typed, so the limit does not replace the
    // range check in OnOK.
    for (int id : {IDC_SPAN, IDC_MULTIPLIER}) static_cast<CEdit*>(GetDlgItem(id))->LimitText(4);
    const std::pair<int, int> spins[] = {{IDC_SPAN_SPIN, m_nSpan}, {IDC_MULTIPLIER_SPIN, m_nMultiplier}};
    for (const auto& [id, pos] : spins) {
        CSpinButtonCtrl* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(id));
        spin->SetRange32(kLow, kHigh);
        spin->SetPos32(pos);
    }
    // The base OnInitDialog has set the check box from m_nVisible by now, and OnVisible reads that
    // box.
    OnVisible();
    return TRUE;
}

void CDlgVector::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_VISIBLE, m_nVisible);
    DDX_Text(pDX, IDC_SPAN, m_nSpan);
    DDX_Text(pDX, IDC_MULTIPLIER, m_nMultiplier);
}

void CDlgVector::OnVisible()
{
    const BOOL on = static_cast<CButton*>(GetDlgItem(IDC_VISIBLE))->GetCheck() == 1;
    for (int id : kDependents) GetDlgItem(id)->EnableWindow(on);
}

void CDlgVector::OnVectorColor()
{
    // The kind is compared without regard to case, and each known kind has its own colour key.
    const char* key = m_strKind.CompareNoCase("PLANET") == 0        ? "Solar.Planet.Vector.Color"
                      : m_strKind.CompareNoCase("COMET") == 0       ? "Solar.Comet.Vector.Color"
                      : m_strKind.CompareNoCase("MINORPLANET") == 0 ? "Solar.MinorPlanet.Vector.Color"
                                                                    : nullptr;
    if (!key) {
        AfxMessageBox("CDlgVector: unknown kind of body", MB_OK | MB_ICONWARNING);
        return;
    }
    CSetColorDialog dialog(m_pCorVel, m_pSubCorVel, key);
    dialog.DoModal();
}

void CDlgVector::OnOK()
{
    CRegistry::Write(kVectorSection, "WindowPos", this);
    // Fails when an edit does not hold a number, and the dialog then stays open.
    if (!UpdateData(TRUE)) return;
    CString text;
    // The members already hold the new values here, even ones about to be rejected, so the caller
    // should use them only after IDOK. Both checks run whether or not the vectors are ticked
    // visible: a span of 0 keeps the dialog open either way.
    if (m_nSpan < kLow || m_nSpan > kHigh) {
        text.Format(AfxLoadString(13556), kLow, kHigh);
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return;
    }
    if (m_nMultiplier < kLow || m_nMultiplier > kHigh) {
        text.Format(AfxLoadString(13557), kLow, kHigh);
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return;
    }
    EndDialog(IDOK);
}

AFX_GALLERY_WINDOW("soldlg", CDlgVector::IDD, CDlgVector, AFX_GALLERY_TWO_LOOKS, []() {
    CDlgVector dialog;
    dialog.m_nVisible = 1;
    dialog.m_nSpan = 10;
    dialog.m_nMultiplier = 2;
    dialog.DoModal();
    // DoModal has already closed the window, so there is none to hand over.
    return std::unique_ptr<CWnd>();
})

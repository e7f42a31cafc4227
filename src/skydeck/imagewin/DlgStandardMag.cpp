/*
 * Asks for one magnitude in a single edit field, where an empty field stands for no magnitude on
 * the way in and for no change on the way out. The window's position is read when the dialog opens
 * and written when it is destroyed.
 */
#include "DlgStandardMag.h"

#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "NumericDDX.h"
#include "PhotometryList.h"
#include "Registry.h"
#include "Resources.h"
#include "ui_1025_DlgStandardMag.h"

AFX_DIALOG_TEMPLATE(1025, Dlg1025)

BEGIN_MESSAGE_MAP(CDlgStandardMag, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr const char* kStdMagSection = "DlgPhotometry";
constexpr UINT kMagnitudeId = 11601;
constexpr int kStdMagChars = 7;
}  // namespace

CDlgStandardMag::CDlgStandardMag() : CDialog(IDD, nullptr)
{
    CResourceRegistry::Instance().RegisterLibrary("imagewin");
}

BOOL CDlgStandardMag::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRegistry::Read(kStdMagSection, "PositionStdMag", this);
    return TRUE;
}

void CDlgStandardMag::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The comparison is exact, so only the sentinel itself gives an empty field; a value close to
    // it is shown as a number.
    if (!dx->m_bSaveAndValidate && m_dMagnitude == CPhotometryAperture::kNoMagnitude) {
        // No magnitude: an empty field (with the limit the numeric exchange would set).
        if (auto* edit = static_cast<CEdit*>(GetDlgItem(kMagnitudeId))) edit->LimitText(kStdMagChars);
        SetDlgItemText(kMagnitudeId, "");
        return;
    }
    if (dx->m_bSaveAndValidate) {
        CString text;
        GetDlgItemText(kMagnitudeId, text);
        if (text.IsEmpty()) return;  // nothing entered: the magnitude stays
    }
    DDX_Double(dx, kMagnitudeId, m_dMagnitude, TRUE, kStdMagChars);
}

void CDlgStandardMag::OnDestroy()
{
    // Destruction follows both OK and Cancel, so the position is kept either way. It is written
    // before the base handler, while the window still exists.
    CRegistry::Write(kStdMagSection, "PositionStdMag", this);
    CDialog::OnDestroy();
}

AFX_GALLERY_WINDOW("imagewin", CDlgStandardMag::IDD, CDlgStandardMag, AFX_GALLERY_ONE_LOOK, []() {
    CDlgStandardMag dialog;
    dialog.m_dMagnitude = 10.25;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

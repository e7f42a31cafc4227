/*
 * Carries the matching settings from the controller into the controls and back. OnInitDialog
 * copies them into members, which DoDataExchange shows as text. Typing, the spin buttons and a
 * field losing the focus all end in Hold, which keeps the numeric texts within kRanges. The
 * controller is written in OnOK alone, after the texts have been checked, held and read back, so
 * Cancel leaves it untouched. m_bWriting marks the dialog's own writes, so that the change
 * handlers they set off do nothing.
 */
#include "DlgCatMatchingSetting.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "CamDlgStrings.h"
#include "Cat.h"
#include "CommonDialogs.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "NumericDDX.h"
#include "ui_21227_DlgCatMatchingSetting.h"
#include "FwNumbers.h"

AFX_DIALOG_TEMPLATE(21227, Dlg21227)

namespace {
struct Range {
    UINT edit;
    double lo, hi, step;
};
// Hold ignores an edit that has no row here. OnOK checks the rows in this order, so the first bad
// field in the table is the one reported.
constexpr Range kRanges[] = {{4249, 0.0, 180.0, 1.0},   {4238, -30.0, 30.0, 0.1}, {4239, 0.0, 999.0, 1.0},
                             {4283, 0.1, 3600.0, 0.1},  {4278, 0.0, 100.0, 0.1},  {4281, 0.0, 100.0, 0.1}};
}  // namespace

BEGIN_MESSAGE_MAP(CDlgCatMatchingSetting, CDialog)
    ON_EN_CHANGE(4249, OnChangeEdtSearchRadius)
    ON_EN_CHANGE(4238, OnChangeEdtMagLimit)
    ON_EN_CHANGE(4239, OnChangeEdtRemoveStar)
    ON_EN_CHANGE(4283, OnChangeEdtAutoExp)
    ON_EN_CHANGE(4278, OnChangeEdtCutCoolPix)
    ON_EN_CHANGE(4281, OnChangeEdtCutHotPix)
    ON_NOTIFY(UDN_DELTAPOS, 4250, OnDeltaposSpnRadius)
    ON_NOTIFY(UDN_DELTAPOS, 4316, OnDeltaposSpnMagLimit)
    ON_NOTIFY(UDN_DELTAPOS, 4318, OnDeltaposSpnRemoveStar)
    ON_NOTIFY(UDN_DELTAPOS, 4284, OnDeltaposSpnAutoExp)
    ON_NOTIFY(UDN_DELTAPOS, 4279, OnDeltaposSpnCutCoolPix)
    ON_NOTIFY(UDN_DELTAPOS, 4282, OnDeltaposSpnCutHotPix)
    ON_BN_CLICKED(4276, OnBtnRefGsc)
END_MESSAGE_MAP()

CDlgCatMatchingSetting::CDlgCatMatchingSetting(CCat* cat, CWnd* parent) : CDialog(IDD, parent), m_pCat(cat) {}

BOOL CDlgCatMatchingSetting::OnInitDialog()
{
    // Without a controller the members keep their defaults from the class, which is how the
    // gallery shows the dialog.
    if (m_pCat) {
        m_dSearchRadius = m_pCat->ImageMatchingGetSearchRadius();
        m_dLimitMag = m_pCat->ImageMatchingGetLimitMag();
        m_bPairing = m_pCat->ImageMatchingGetPairing();
        m_nRemoveStar = m_pCat->ImageMatchingGetStarCountToRemove();
        m_strGscPath = m_pCat->ImageMatchingGetGscPath();
        m_dAutoExp = m_pCat->GetAutoImgMatchExposure();
        m_bNoiseCancel = m_pCat->ImageMatchingGetCutNoise();
        m_bCutCool = m_pCat->ImageMatchingGetCutCoolPix();
        m_dCoolThreshold = m_pCat->ImageMatchingGetCutCoolPixThreshold();
        m_bCutHot = m_pCat->ImageMatchingGetCutHotPix();
        m_dHotThreshold = m_pCat->ImageMatchingGetCutHotPixThreshold();
    }
    // Filling the edits sends EN_CHANGE for them; without the flag Hold would already correct the
    // stored values while they are being shown.
    m_bWriting = TRUE;
    CDialog::OnInitDialog();
    m_bWriting = FALSE;
    return TRUE;
}

void CDlgCatMatchingSetting::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // Numbers pass through the dialog with one decimal: 12.34 is shown as 12.3, and OK reads 12.3
    // back.
    auto text = [&](UINT id, double& v) {
        if (dx->m_bSaveAndValidate) {
            CString s;
            GetDlgItemText(id, s);
            v = FwAtof(s);
        } else {
            CString s;
            s.Format("%.1f", v);
            SetDlgItemText(id, s);
        }
    };
    text(4238, m_dLimitMag);
    DDX_Check(dx, 4240, m_bPairing);
    if (dx->m_bSaveAndValidate) {
        CString s;
        GetDlgItemText(4239, s);
        m_nRemoveStar = atoi(s);
    } else {
        SetDlgItemInt(4239, m_nRemoveStar);
    }
    DDX_Text(dx, 4275, m_strGscPath);
    text(4283, m_dAutoExp);
    text(4278, m_dCoolThreshold);
    text(4281, m_dHotThreshold);
    DDX_Check(dx, 4277, m_bCutCool);
    DDX_Check(dx, 4280, m_bCutHot);
    DDX_Check(dx, 4251, m_bNoiseCancel);
    text(4249, m_dSearchRadius);
}

void CDlgCatMatchingSetting::Hold(UINT edit, int delta, bool typing)
{
    if (m_bWriting) return;
    const Range* range = std::find_if(std::begin(kRanges), std::end(kRanges), [&](const Range& r) { return r.edit == edit; });
    if (range == std::end(kRanges)) return;
    CString s;
    GetDlgItemText(edit, s);
    // Text that is no number (a folder typed into the wrong field) stays as typed until OK refuses it.
    if (!NumericTextIsNumber(s, edit == 4239)) return;
    const double typed = FwAtof(s);
    double v = typed + delta * range->step;
    // While typing, an out-of-range text stays if more keys can bring it into range. "200" in 4249
    // cannot come back under 180, so it goes on to the clamp and becomes 180.0.
    if (typing && (v < range->lo || v > range->hi) && NumericTextCanReach(s, range->lo, range->hi, edit == 4239)) return;
    // Rounding to tenths removes the binary residue of adding 0.1 steps and cuts further decimals:
    // 1.25 becomes 12.5, rounds to 13 and gives 1.3.
    v = std::clamp(std::round(v * 10.0) / 10.0, range->lo, range->hi);
    // A value that needs no correction keeps its text, so "5" is not turned into "5.0" under the
    // caret.
    if (v == typed && delta == 0) return;
    CString out;
    if (edit == 4239) out.Format("%d", static_cast<int>(v));
    else out.Format("%.1f", v);
    // SetDlgItemText sends EN_CHANGE before it returns, which would enter Hold again.
    m_bWriting = TRUE;
    SetDlgItemText(edit, out);
    m_bWriting = FALSE;
}

void CDlgCatMatchingSetting::Spin(UINT edit, NMHDR* header, LRESULT* result)
{
    *result = 0;
    // An up-down control reports its up arrow as a negative iDelta, so the sign is turned round.
    // Its size is ignored: one notice moves the value by one step of the table.
    Hold(edit, reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1);
}

void CDlgCatMatchingSetting::OnBtnRefGsc()
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, this);
    if (dlg.DoModal() != IDOK) return;
    m_strGscPath = dlg.GetPathName();
    SetDlgItemText(4275, m_strGscPath);
}

// Any control's notice with this code comes through here; Hold sorts out those without a range.
// The base call must still follow, since it runs the message map.
BOOL CDlgCatMatchingSetting::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == EN_KILLFOCUS) Hold(LOWORD(wParam), 0);
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgCatMatchingSetting::OnOK()
{
    // All texts are checked before any is changed or read, because Hold silently passes over a
    // text that is no number and FwAtof would still make a value of it.
    for (const Range& r : kRanges) {
        CString s;
        GetDlgItemText(r.edit, s);
        if (NumericTextIsNumber(s, r.edit == 4239)) continue;
        // No number is made up of what was typed: the field keeps it, selected, for the observer to mend.
        AfxMessageBox(CamDlgString(IDS_CAMDLG_NOT_A_NUMBER), MB_OK | MB_ICONEXCLAMATION);
        if (auto* field = static_cast<CEdit*>(GetDlgItem(r.edit))) {
            GotoDlgCtrl(field);
            field->SetSel(0, -1);
        }
        return;
    }
    // Enter can press OK with the focus still in a field, so an unfinished text may not have been
    // held yet: "0" in 4283 becomes 0.1 here.
    for (const Range& r : kRanges) Hold(r.edit, 0);  // each value taken within its range
    if (!UpdateData(TRUE)) return;
    if (m_pCat) {
        m_pCat->ImageMatchingSetSearchRadius(m_dSearchRadius);
        m_pCat->ImageMatchingSetLimitMag(m_dLimitMag);
        m_pCat->ImageMatchingSetPairing(m_bPairing);
        m_pCat->ImageMatchingSetStarCountToRemove(m_nRemoveStar);
        m_pCat->ImageMatchingSetGscPath(m_strGscPath);
        m_pCat->SetAutoImgMatchExposure(m_dAutoExp);
        m_pCat->ImageMatchingSetCutNoise(m_bNoiseCancel);
        m_pCat->ImageMatchingSetCutCoolPix(m_bCutCool);
        m_pCat->ImageMatchingSetCutCoolPixThreshold(m_dCoolThreshold);
        m_pCat->ImageMatchingSetCutHotPix(m_bCutHot);
        m_pCat->ImageMatchingSetCutHotPixThreshold(m_dHotThreshold);
    }
    EndDialog(IDOK);
}

namespace {
std::unique_ptr<CWnd> GallerySetting()
{
    auto dlg = std::make_unique<CDlgCatMatchingSetting>(nullptr);
    // Set before Create, because OnInitDialog fills the controls from the members while the window
    // is being made.
    dlg->m_strGscPath = "/data/catalog/Gsc-act.cxs";
    if (!dlg->Create(CDlgCatMatchingSetting::IDD, nullptr)) return nullptr;
    dlg->ShowWindow(SW_SHOW);
    return dlg;
}
}  // namespace

AFX_GALLERY_WINDOW("camdlg", CDlgCatMatchingSetting::IDD, CDlgCatMatchingSetting, AFX_GALLERY_ONE_LOOK, GallerySetting)

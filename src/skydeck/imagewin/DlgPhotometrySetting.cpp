/*
 * Edits the aperture settings of a photometry list through public members that the caller fills
 * before the dialog opens and reads afterwards. DoDataExchange moves them to and from the
 * controls, and the method buttons only change which controls are enabled. Each spin handler reads
 * the controls first, then lets Step change its value, limit it and write everything back.
 */
#include "DlgPhotometrySetting.h"

#include <algorithm>

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "Registry.h"
#include "Resources.h"
#include "ui_1026_DlgPhotometrySetting.h"

AFX_DIALOG_TEMPLATE(1026, Dlg1026)

namespace {
constexpr const char* kSettingSection = "DlgPhotometry";
constexpr UINT kSemi = 11306, kAuto = 11305, kSearchCheck = 11300;
constexpr UINT kStarEdit = 11304, kSkyInnerEdit = 11303, kSkyWidthEdit = 11302, kSearchEdit = 11301;
constexpr UINT kStarSpin = 11310, kSkyInnerSpin = 11309, kSkyWidthSpin = 11308, kSearchSpin = 11307;
constexpr int kMaxRadius = 100;  // pixels, for spin steps
}  // namespace

BEGIN_MESSAGE_MAP(CDlgPhotometrySetting, CDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(kSemi, OnChangeMethod)
    ON_BN_CLICKED(kAuto, OnChangeMethod)
    ON_BN_CLICKED(kSearchCheck, OnChangeMethod)
    ON_NOTIFY(UDN_DELTAPOS, kStarSpin, OnSpinStar)
    ON_NOTIFY(UDN_DELTAPOS, kSkyInnerSpin, OnSpinSkyInner)
    ON_NOTIFY(UDN_DELTAPOS, kSkyWidthSpin, OnSpinSkyWidth)
    ON_NOTIFY(UDN_DELTAPOS, kSearchSpin, OnSpinSearch)
END_MESSAGE_MAP()

CDlgPhotometrySetting::CDlgPhotometrySetting() : CDialog(IDD, nullptr)
{
    CResourceRegistry::Instance().RegisterLibrary("imagewin");
}

BOOL CDlgPhotometrySetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRegistry::Read(kSettingSection, "PositionSetting", this);
    // This follows the base call, which puts the members into the controls, because it takes its
    // decision from the buttons and not from the members.
    EnableControls();
    return TRUE;
}

void CDlgPhotometrySetting::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The two radio buttons: semi-automatic is 0, automatic 1.
    if (dx->m_bSaveAndValidate)
        Method = IsDlgButtonChecked(kAuto) ? 1 : 0;
    else
        CheckRadioButton(kAuto, kSemi, Method == 1 ? kAuto : kSemi);
    // An edit that does not hold a number makes UpdateData(TRUE) fail, which the spin handlers
    // test before they step.
    DDX_Text(dx, kStarEdit, StarR);
    DDX_Text(dx, kSkyInnerEdit, SkyIR);
    DDX_Text(dx, kSkyWidthEdit, SkyDR);
    DDX_Check(dx, kSearchCheck, SearchG);
    DDX_Text(dx, kSearchEdit, SearchG_Rad);
}

void CDlgPhotometrySetting::EnableControls()
{
    const BOOL semi = !IsDlgButtonChecked(kAuto);
    // Automatic always needs the search radius, whatever the disabled check box holds.
    // Semi-automatic needs it only with the box ticked.
    const BOOL search = !semi || IsDlgButtonChecked(kSearchCheck);
    for (UINT id : {kSearchCheck, kStarEdit, kStarSpin, kSkyInnerEdit, kSkyInnerSpin, kSkyWidthEdit, kSkyWidthSpin, 196u,
                    197u, 198u, 199u, 200u, 201u})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(semi);
    for (UINT id : {kSearchEdit, kSearchSpin, 202u, 203u})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(search);
}

void CDlgPhotometrySetting::OnChangeMethod() { EnableControls(); }

void CDlgPhotometrySetting::Step(NMHDR* header, LRESULT* result, int& value, int low, int high)
{
    value += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1;
    // The lower limit is applied last, so it wins should high ever fall below low.
    value = std::max(low, std::min(value, high));
    UpdateData(FALSE);
    *result = 1;  // the fields hold the value; the spin's own position does not matter
}

void CDlgPhotometrySetting::OnSpinStar(NMHDR* header, LRESULT* result)
{
    // Reading first makes the step start from what the user has typed. If the reading fails,
    // nothing is moved or rewritten.
    if (!UpdateData(TRUE)) return;
    // With an inner sky radius of 10 the star radius stops at 9.
    Step(header, result, StarR, 1, SkyIR - 1);
}

void CDlgPhotometrySetting::OnSpinSkyInner(NMHDR* header, LRESULT* result)
{
    if (!UpdateData(TRUE)) return;
    // The other side of the same rule: with a star radius of 5 the inner radius cannot be stepped
    // below 6.
    Step(header, result, SkyIR, StarR + 1, kMaxRadius);
}

void CDlgPhotometrySetting::OnSpinSkyWidth(NMHDR* header, LRESULT* result)
{
    if (!UpdateData(TRUE)) return;
    Step(header, result, SkyDR, 1, kMaxRadius);
}

void CDlgPhotometrySetting::OnSpinSearch(NMHDR* header, LRESULT* result)
{
    if (!UpdateData(TRUE)) return;
    Step(header, result, SearchG_Rad, 1, kMaxRadius);
}

void CDlgPhotometrySetting::OnDestroy()
{
    // The position is saved while the window still exists, before the base class handles its
    // destruction.
    CRegistry::Write(kSettingSection, "PositionSetting", this);
    CDialog::OnDestroy();
}

// The semi-automatic method with the search ticked leaves every control enabled, so the sample
// shows them all in use. The empty pointer is returned because DoModal has already shown and
// closed the dialog.
AFX_GALLERY_WINDOW("imagewin", CDlgPhotometrySetting::IDD, CDlgPhotometrySetting, AFX_GALLERY_ONE_LOOK, []() {
    CDlgPhotometrySetting dialog;
    dialog.Method = 0;
    dialog.StarR = 5;
    dialog.SkyIR = 10;
    dialog.SkyDR = 2;
    dialog.SearchG = 1;
    dialog.SearchG_Rad = 3;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

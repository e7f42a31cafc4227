/*
 * Edits the cooling settings of up to two cameras through one set of controls. The controls
 * exchange data with the shown members, and the handlers copy each edit into the selected camera's
 * own members through SelectedTemp, SelectedSwitch and SelectedCooling. Changing the camera
 * therefore only needs LoadDDXVal to refill the shown members. GetCoolInfo fills the per-camera
 * members from the controller at the start and OnOK sends them back. Programmatic exchanges raise
 * m_nQuiet, so that the edit handlers ignore changes the dialog makes itself.
 */
#include "DlgCcdCooling.h"

#include <QLoggingCategory>

#include <algorithm>

#include "Cat.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "NumericDDX.h"
#include "ui_21212_DlgCcdCooling.h"

AFX_DIALOG_TEMPLATE(21212, Dlg21212)

// Debug traces, off unless the category is switched on (QT_LOGGING_RULES="camdlg.cooling.debug=true").
Q_LOGGING_CATEGORY(camdlgCoolingLog, "camdlg.cooling", QtInfoMsg)

namespace {
constexpr UINT kTempChars = 7;
constexpr const char* kMainCamera = "撮像用";
constexpr const char* kGuideCamera = "ガイド用";
// DDX_Radio exchanges the zero-based position within the radio group, so these values must follow
// the order of the buttons starting at IDC_CCL_RD_SLOW.
constexpr int kModeSlow = 0, kModeRapid = 1, kModeRapidToSlow = 2;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgCcdCooling, CPicDialog)
    ON_CBN_SELCHANGE(IDC_CCL_CMB_CAMERA, OnSelchangeCclCmbCamera)
    ON_BN_CLICKED(IDC_CCL_CHK_COOLING, OnCclChkCooling)
    ON_NOTIFY(UDN_DELTAPOS, IDC_CCL_SPN_TEMP, OnDeltaposSpinTemp)
    ON_EN_CHANGE(IDC_CCL_EDT_TEMP, OnChangeCclEdtTemp)
    ON_BN_CLICKED(IDC_CCL_RD_SLOW, OnRdSlow)
    ON_BN_CLICKED(IDC_CCL_RD_RAPID, OnRdRapid)
    ON_BN_CLICKED(IDC_CCL_RD_RAPID_TO_SLOW, OnRdRapidToSlow)
    ON_NOTIFY(UDN_DELTAPOS, IDC_CCL_SPN_SWITCH, OnDeltaposCclSpnRapidToSlowTemp)
    ON_EN_CHANGE(IDC_CCL_EDT_SWITCH, OnChangeEdtRapidToSlowTemp)
END_MESSAGE_MAP()

CDlgCcdCooling::CDlgCcdCooling(CCat* cat, CWnd* parent) : CPicDialog(IDD, parent), m_pCat(cat) {}

// Needs no dialog object. The keys must stay the same as in UpdateRegistry, which reads the value
// back on its next load.
void CDlgCcdCooling::WriteTemp(int temperature, BOOL main)
{
    CRegistry::Write(kSection, main ? "MainTemperature" : "SubTemperature", temperature, CRegistry::integer);
}

// The caller's section is ignored in favour of kSection, which WriteTemp also uses. The on/off
// states are not kept here; they come from the controller.
void CDlgCcdCooling::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, kSection);
    UpdateReg(kSection, "MainTemperature", 0, m_nMainTemp, CRegistry::integer, save);
    UpdateReg(kSection, "SubTemperature", 0, m_nSubTemp, CRegistry::integer, save);
    UpdateReg(kSection, "MainRapidToSlowTemperature", kSlowThroughout, m_nMainRapidToSlowTemp, CRegistry::integer, save);
    UpdateReg(kSection, "SubRapidToSlowTemperature", kSlowThroughout, m_nSubRapidToSlowTemp, CRegistry::integer, save);
}

// Only the shown members are exchanged. A handler that changes one must also store it for the
// selected camera, or the next LoadDDXVal overwrites it.
void CDlgCcdCooling::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_CCL_CHK_COOLING, m_bCooling);
    DDX_CBIndex(dx, IDC_CCL_CMB_CAMERA, m_nCamera);
    DDX_Int(dx, IDC_CCL_EDT_TEMP, m_nTemp, TRUE, kTempChars);
    DDX_Int(dx, IDC_CCL_EDT_SWITCH, m_nRapidToSlowTemp, TRUE, kTempChars);
    DDX_Radio(dx, IDC_CCL_RD_SLOW, m_nMode);
}

void CDlgCcdCooling::ReadControls()
{
    ++m_nQuiet;
    UpdateData(TRUE);
    --m_nQuiet;
}

void CDlgCcdCooling::WriteControls()
{
    ++m_nQuiet;
    UpdateData(FALSE);
    --m_nQuiet;
}

// The combo index identifies a camera only when both are listed. With the guide camera alone, its
// index is 0 and yet the result is FALSE. With no camera at all, the active camera number decides,
// and its initial -1 selects the guide values.
BOOL CDlgCcdCooling::MainSelected() const
{
    if (m_bMainExist && m_bSubExist) return m_nCamera == 0;
    // One camera: the values are that camera's.
    if (m_bMainExist) return TRUE;
    if (m_bSubExist) return FALSE;
    return m_nActiveCcd == 0;
}

BOOL CDlgCcdCooling::OnInitDialog()
{
    ++m_nQuiet;
    CPicDialog::OnInitDialog();
    --m_nQuiet;
    if (m_pCat) {
        m_bMainExist = m_pCat->CcdIsMainExist();
        m_bSubExist = m_pCat->CcdIsSubExist();
        m_nActiveCcd = m_pCat->CcdGetActive();
        m_bCanCoolSeparately = m_pCat->CcdCanCoolSeparately();
    }
    // The main camera is added first, which makes index 0 the main one when both exist. The
    // strings must be in place before GetCoolInfo, because its closing LoadDDXVal selects the
    // entry by index.
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CCL_CMB_CAMERA))) {
        if (m_bMainExist) combo->AddString(kMainCamera);
        if (m_bSubExist) combo->AddString(kGuideCamera);
        combo->EnableWindow(m_bCanCoolSeparately ? TRUE : FALSE);
    }
    // Cameras that share one cooler are set through the main camera alone, so that is the one shown.
    m_nCamera = m_bMainExist && m_bSubExist && m_bCanCoolSeparately && m_nActiveCcd == 1 ? 1 : 0;
    m_nMode = kModeSlow;
    GetCoolInfo();
    UpdateStatus();
    return TRUE;
}

// The table holds references to the per-camera members, so one loop fills both sets. A camera that
// doesn't exist is skipped and keeps its present values.
void CDlgCcdCooling::GetCoolInfo()
{
    if (m_pCat) {
        const struct {
            int exists, camera;
            int& on;
            int& target;
            int& switchTemp;
        } cameras[] = {{m_bMainExist, 0, m_bMainCooling, m_nMainTemp, m_nMainRapidToSlowTemp},
                       {m_bSubExist, 1, m_bSubCooling, m_nSubTemp, m_nSubRapidToSlowTemp}};
        for (const auto& c : cameras) {
            if (!c.exists) continue;
            CCcdCooling record;
            m_pCat->CcdGetCoolingInfo(&record, c.camera);
            c.on = record.m_bControl ? 1 : 0;
            // While control is off, the record's temperatures are not taken over, and the dialog
            // keeps the ones it already had. The casts cut towards zero: -10.6 becomes -10.
            if (c.on) {
                c.target = static_cast<int>(record.m_dTargetTemp);
                c.switchTemp = static_cast<int>(record.m_dSwitchTemp);
            }
        }
    }
    LoadDDXVal();
}

// Derives the mode from the one stored switch temperature. 2147483647 lies above 30 and means
// slow, anything below -50 means rapid, and -10 means rapid to slow with -10 in the edit. The two
// pure modes show 0, so the marker values never reach the edit.
void CDlgCcdCooling::LoadDDXVal()
{
    m_bCooling = SelectedCooling();
    m_nTemp = SelectedTemp();
    const int switchTemp = SelectedSwitch();
    if (switchTemp > kMaxTemp) {
        m_nMode = kModeSlow;
        m_nRapidToSlowTemp = 0;
    } else if (switchTemp < kMinTemp) {
        m_nMode = kModeRapid;
        m_nRapidToSlowTemp = 0;
    } else {
        m_nMode = kModeRapidToSlow;
        m_nRapidToSlowTemp = switchTemp;
    }
    WriteControls();
}

// Works from the members and not from the controls, so callers must have exchanged the data first.
// The switch temperature needs both cooling on and the rapid-to-slow mode.
void CDlgCcdCooling::UpdateStatus()
{
    const BOOL on = m_bCooling ? TRUE : FALSE;
    for (int id : {IDC_CCL_LBL_TEMP, IDC_CCL_EDT_TEMP, IDC_CCL_SPN_TEMP, IDC_CCL_LBL_TEMP_UNIT, IDC_CCL_RD_SLOW,
                   IDC_CCL_RD_RAPID, IDC_CCL_RD_RAPID_TO_SLOW})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
    const BOOL switchOn = on && m_nMode == kModeRapidToSlow;
    for (int id : {IDC_CCL_EDT_SWITCH, IDC_CCL_SPN_SWITCH, IDC_CCL_LBL_SWITCH})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(switchOn);
}

void CDlgCcdCooling::OnCclChkCooling()
{
    ReadControls();
    SelectedCooling() = m_bCooling;
    UpdateStatus();
}

void CDlgCcdCooling::OnDeltaposSpinTemp(NMHDR* header, LRESULT* result)
{
    ReadControls();
    // A delta of zero or less warms by one degree, and the clamp holds the value at either end: 30
    // stepped up stays 30.
    m_nTemp = std::clamp(m_nTemp + (reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1), kMinTemp, kMaxTemp);
    SelectedTemp() = m_nTemp;
    WriteControls();
    *result = 1;
}

void CDlgCcdCooling::OnChangeCclEdtTemp()
{
    if (m_nQuiet) return;
    ReadControls();
    const int clamped = std::clamp(m_nTemp, kMinTemp, kMaxTemp);
    // The edit is rewritten only if the clamp changed something, so ordinary typing is left alone.
    // Typing 99 shows and stores 30.
    if (clamped != m_nTemp) {
        m_nTemp = clamped;
        WriteControls();
    }
    SelectedTemp() = m_nTemp;
}

void CDlgCcdCooling::OnDeltaposCclSpnRapidToSlowTemp(NMHDR* header, LRESULT* result)
{
    ReadControls();
    m_nRapidToSlowTemp = std::clamp(m_nRapidToSlowTemp + (reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1),
                                    kMinTemp, kMaxTemp);
    SelectedSwitch() = m_nRapidToSlowTemp;
    WriteControls();
    *result = 1;
}

void CDlgCcdCooling::OnChangeEdtRapidToSlowTemp()
{
    if (m_nQuiet) return;
    ReadControls();
    const int clamped = std::clamp(m_nRapidToSlowTemp, kMinTemp, kMaxTemp);
    if (clamped != m_nRapidToSlowTemp) {
        m_nRapidToSlowTemp = clamped;
        WriteControls();
    }
    // Only the rapid-to-slow mode keeps a switch temperature of its own.
    if (m_nMode == kModeRapidToSlow) SelectedSwitch() = m_nRapidToSlowTemp;
}

// The given mode overrides the one just read from the radio buttons. The edit is left untouched
// when a pure mode is chosen, so with -10 in it, going to slow stores the marker and returning to
// rapid-to-slow stores -10 again.
void CDlgCcdCooling::SetMode(int mode)
{
    ReadControls();
    m_nMode = mode;
    if (mode == kModeSlow) SelectedSwitch() = kSlowThroughout;
    else if (mode == kModeRapid) SelectedSwitch() = kRapidThroughout;
    else SelectedSwitch() = m_nRapidToSlowTemp;
    UpdateStatus();
}

void CDlgCcdCooling::OnRdSlow() { SetMode(kModeSlow); }
void CDlgCcdCooling::OnRdRapid() { SetMode(kModeRapid); }
void CDlgCcdCooling::OnRdRapidToSlow() { SetMode(kModeRapidToSlow); }

// The read fetches the new combo index, which the Selected... accessors depend on. It also reads
// the previous camera's temperatures into the shown members, but LoadDDXVal replaces them, and the
// handlers have already stored that camera's edits.
void CDlgCcdCooling::OnSelchangeCclCmbCamera()
{
    ReadControls();
    LoadDDXVal();
    UpdateStatus();
}

void CDlgCcdCooling::OnOK()
{
    ReadControls();
    if (m_pCat) {
        // With a shared cooler and both cameras present, only the main camera's values are sent. A
        // guide camera on its own is still set.
        const bool onlyMain = !m_bCanCoolSeparately && m_bMainExist && m_bSubExist;
        const struct {
            int exists, camera;
            const char* name;
            int on, switchTemp, target;
        } cameras[] = {{m_bMainExist, 0, "Main", m_bMainCooling, m_nMainRapidToSlowTemp, m_nMainTemp},
                       {m_bSubExist && !onlyMain, 1, "Sub", m_bSubCooling, m_nSubRapidToSlowTemp, m_nSubTemp}};
        for (const auto& c : cameras) {
            if (!c.exists) continue;
            CCcdCooling record;
            // The current record is fetched first, so that fields this dialog doesn't edit go back
            // as they came.
            m_pCat->CcdGetCoolingInfo(&record, c.camera);
            record.m_bControl = c.on;
            record.m_dSwitchTemp = c.switchTemp;
            record.m_dTargetTemp = c.target;
            m_pCat->CcdSetCooling(&record, c.camera);
            qCDebug(camdlgCoolingLog, "CDlgCcdCooling::OnOK(): %s: Cooling.m_bControl = %d", c.name, record.m_bControl);
        }
    }
    CPicDialog::OnOK();
}

// OnInitDialog asks only a controller about cameras, so the main camera's presence is preset here;
// MainSelected then picks its values.
AFX_GALLERY_WINDOW("camdlg", CDlgCcdCooling::IDD, CDlgCcdCooling, AFX_GALLERY_ONE_LOOK, []() {
    CDlgCcdCooling dialog(nullptr);  // no controller: no camera to choose
    dialog.m_nMainTemp = -20;
    dialog.m_bMainCooling = 1;
    dialog.m_bMainExist = 1;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

/*
 * Lets the user choose cameras, ports, telescope driver, observing site and optics, and connects
 * or disconnects the devices through the controller. Combo selections are copied to members by
 * their handlers, while UpdateStatus, run by a timer and after most actions, brings the controls
 * into line with those members and the controller's connection state. Optics edits are read,
 * clamped and written back under the m_bWriting flag, which keeps the dialog's own writes from
 * being taken for typing. Site changes and the network address take effect at once; optics and
 * observer reach the controller in OnOK, which also serves Cancel.
 */
#include "DlgCatConfig.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "App.h"
#include "Cat.h"
#include "CamDlgStrings.h"
#include "CcdRecords.h"
#include "Controls.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DlgCatObsItem.h"
#include "DlgSendDateObs.h"
#include "EphCalc.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "RecordingWnd.h"
#include "Registry.h"
#include "VelMessages.h"
#include "ui_21219_DlgCatConfig.h"
#include "FwNumbers.h"

AFX_DIALOG_TEMPLATE(21219, Dlg21219)

namespace {
constexpr const char* kCatConfigSection = "DlgCatConfig";
constexpr const char* kTelSection = "Telescope";
constexpr int kFocalMax = 9999;
constexpr double kFratioMax = 999.9;

// One combo line. With a textId the name is unused and may be null; the code becomes the item data
// by which SelCombo and the selection handlers identify the line.
struct ComboEntry {
    UINT textId;  // 0: the literal name
    const char* name;
    int code;
};

// Appends without clearing, so a list can be built from several calls. The code goes to the index
// AddString returns, which is right even if the combo sorts its lines.
void Fill(CComboBox* combo, std::initializer_list<ComboEntry> entries)
{
    for (const ComboEntry& e : entries) {
        const int index = combo->AddString(e.textId ? CamDlgString(e.textId) : CString(e.name));
        combo->SetItemData(index, static_cast<DWORD_PTR>(e.code));
    }
}

// Code 6, the first entry, is also the registry default of both port settings.
void FillUsb(CComboBox* combo)
{
    Fill(combo, {{0, "USB1", 6}, {0, "USB2", 7}, {0, "USB3", 8}, {0, "USB4", 9}});
}

void FillLpt(CComboBox* combo)
{
    Fill(combo, {{0, "LPT1", 2}, {0, "LPT2", 3}, {0, "LPT3", 4}});
}

// Shows one decimal but reads whatever was typed. A value of 7.99 is shown as 8.0, and the next
// save reads 8.0 back.
void PutDouble(CDataExchange* dx, int id, double& value)
{
    if (dx->m_bSaveAndValidate) {
        DDX_Text(dx, id, value);
    } else {
        CString text;
        text.Format("%.1f", value);
        dx->m_pDlgWnd->SetDlgItemText(id, text);
    }
}
}  // namespace

BEGIN_MESSAGE_MAP(CDlgCatConfig, CPicDialog)
    ON_CBN_SELCHANGE(IDC_CCD_MAIN, OnSelchangeCslCmbCcdMain)
    ON_CBN_SELCHANGE(IDC_CCD_SUB, OnSelchangeCslCmbCcdSub)
    ON_CBN_SELCHANGE(IDC_PORT_MAIN, OnSelchangeCslCmbPortMain)
    ON_CBN_SELCHANGE(IDC_PORT_SUB, OnSelchangeCslCmbPortSub)
    ON_CBN_SELCHANGE(IDC_TEL_LIST, OnSelchangeTslLstTel)
    ON_CBN_SELCHANGE(IDC_COM_PORT, OnSelchangeTslCmbPort)
    ON_BN_CLICKED(IDC_CONNECT_MAIN, OnCfgBtnConnectMain)
    ON_BN_CLICKED(IDC_CONNECT_SUB, OnCfgBtnConnectSub)
    ON_BN_CLICKED(IDC_CONNECT_BOTH, OnCfgBtnConnectBoth)
    ON_BN_CLICKED(IDC_CONNECT_TELE, OnCfgBtnConnectTele)
    ON_BN_CLICKED(IDC_SEND_DATE, OnCfgBtnSendDate)
    ON_BN_CLICKED(IDC_ADD_OBS, OnBtnAddObs)
    ON_BN_CLICKED(IDC_EDIT_OBS, OnBtnEditObs)
    ON_BN_CLICKED(IDC_DEL_OBS, OnBtnDelObs)
    ON_CBN_SELENDOK(IDC_OBS, OnSelendokCfgCmbObservation)
    ON_EN_CHANGE(IDC_FOCALLEN, OnChangeCfgEdtFocallen)
    ON_EN_CHANGE(IDC_FRATIO, OnChangeCfgEdtFratio)
    ON_EN_CHANGE(IDC_SUB_FOCALLEN, OnChangeCfgEdtSubFocallen)
    ON_EN_CHANGE(IDC_SUB_FRATIO, OnChangeCfgEdtSubFratio)
    ON_NOTIFY(UDN_DELTAPOS, IDC_FOCALLEN_SPIN, OnDeltaposSpnFocallen)
    ON_NOTIFY(UDN_DELTAPOS, IDC_FRATIO_SPIN, OnDeltaposSpnFratio)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SUB_FOCALLEN_SPIN, OnDeltaposCfgSpnSubFocallen)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SUB_FRATIO_SPIN, OnDeltaposCfgSpnSubFratio)
    ON_BN_CLICKED(IDC_SUB_SCOPE, OnCfgChkSubFocallen)
    ON_BN_CLICKED(IDC_SEND_ON_CONNECT, OnCfgChkSendObsdate)
    ON_NOTIFY(IPN_FIELDCHANGED, IDC_IP, OnFieldchangedCfgIpaIpTele)
    ON_EN_CHANGE(IDC_IP, OnChangeIp)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CDlgCatConfig::CDlgCatConfig(CCat* cat, CCorVelEx* chart, CWnd* parent)
    : CPicDialog(IDD, parent), m_pCat(cat), m_pChart(chart)
{
}

// Camera choices go under the given section, or the dialog's own when it is null; telescope values
// go under a shared section whatever was passed. The network address is missing here because
// StoreIp writes it and OnInitDialog reads it. Focal length and ratio are loaded too, but
// OnInitDialog replaces them with the controller's values.
void CDlgCatConfig::UpdateRegistry(BOOL save, const char* section)
{
    if (!section) section = kCatConfigSection;
    CPicDialog::UpdateRegistry(save, section);
    CRegistry::UpdateReg(section, "MainCCD", 0, m_nCcdMain, CRegistry::integer, save);
    CRegistry::UpdateReg(section, "SubCCD", 10, m_nCcdSub, CRegistry::integer, save);
    CRegistry::UpdateReg(section, "MainPort", 6, m_nPortMain, CRegistry::integer, save);
    CRegistry::UpdateReg(section, "SubPort", 6, m_nPortSub, CRegistry::integer, save);
    CRegistry::UpdateReg(section, "SendObsDate", 1, m_bSendObsDate, CRegistry::flag, save);
    CRegistry::UpdateReg(section, "UseAO", 0, m_bUseAO, CRegistry::flag, save);
    CRegistry::UpdateReg(kTelSection, "FocalLen", 1000, m_nFocalLen, CRegistry::integer, save);
    CRegistry::UpdateReg(kTelSection, "FRatio", 10.0, m_dFratio, save);
    CRegistry::UpdateReg(kTelSection, "TelescopeDll", CString(), m_strTelDll, save);
    CRegistry::UpdateReg(kTelSection, "TelescopePort", CString(), m_strComPort, save);
}

// Covers only edits and check boxes. The combos' choices reach their members through the selection
// handlers, so a new combo needs a handler of its own.
void CDlgCatConfig::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_FOCALLEN, m_nFocalLen);
    DDX_Text(dx, IDC_OBSERVER, m_strObserver);
    PutDouble(dx, IDC_FRATIO, m_dFratio);
    DDX_Text(dx, IDC_SUB_FOCALLEN, m_nSubFocalLen);
    PutDouble(dx, IDC_SUB_FRATIO, m_dSubFratio);
    DDX_Check(dx, IDC_SUB_SCOPE, m_bSubScope);
    DDX_Check(dx, IDC_SEND_ON_CONNECT, m_bSendObsDate);
    DDX_Check(dx, IDC_USE_AO, m_bUseAO);
}

BOOL CDlgCatConfig::OnInitDialog()
{
    // Filling the edits sends change messages, and their handler would read half-filled fields
    // back into the members; the flag holds it off until all of them are written.
    m_bWriting = true;
    CPicDialog::OnInitDialog();
    // The order matters: the guide camera's choices depend on the main camera type, and each port
    // list on its camera type, so every list is filled and selected before the one that needs it.
    InitCombo(IDC_CCD_MAIN);
    SelCombo(IDC_CCD_MAIN, &m_nCcdMain);
    InitCombo(IDC_CCD_SUB);
    SelCombo(IDC_CCD_SUB, &m_nCcdSub);
    InitCombo(IDC_PORT_MAIN);
    SelCombo(IDC_PORT_MAIN, &m_nPortMain);
    InitCombo(IDC_PORT_SUB);
    SelCombo(IDC_PORT_SUB, &m_nPortSub);
    // UpdateStatus changes the camera controls only when the state differs from these members.
    // Starting at 0 makes its first run set up the controls of a camera that is already connected.
    m_bMainConnected = m_bSubConnected = 0;
    GetTelDll();
    GetComPort();

    m_bTelConnected = 0;
    m_nFocalLen = m_pCat->TelGetFocalLen(0);
    m_dFratio = m_pCat->TelGetFratio(0);
    m_bSubScope = m_pCat->TelGetSubTelescope();
    m_nSubFocalLen = m_pCat->TelGetFocalLen(1);
    m_dSubFratio = m_pCat->TelGetFratio(1);
    m_strObserver = m_pCat->TelGetObserver();

    CRegistry::UpdateReg(kTelSection, "IP", CString("0.0.0.0"), m_strIP, FALSE);
    int fields[4] = {0, 0, 0, 0};
    const char* p = m_strIP.GetString();
    // Reads up to four numbers separated by dots. A text that ends early leaves the remaining
    // fields at 0.
    for (int i = 0; i < 4 && p; ++i) {
        fields[i] = std::atoi(p);
        p = i < 3 ? std::strchr(p, '.') : nullptr;
        if (p) ++p;
    }
    if (auto* ip = static_cast<CIPAddressCtrl*>(GetDlgItem(IDC_IP)))
        ip->SetAddress(static_cast<BYTE>(fields[0]), static_cast<BYTE>(fields[1]), static_cast<BYTE>(fields[2]),
                       static_cast<BYTE>(fields[3]));

    // The "connected" labels over the port fields show only while connected.
    for (UINT id : {IDC_MAIN_BUSY, IDC_SUB_BUSY, IDC_COM_BUSY, IDC_IP_BUSY}) ShowItem(id, FALSE);
    // Off until UpdateStatus below finds that no telescope is connected and enables it.
    EnableItem(IDC_TEL_LIST, FALSE);
    UpdateData(FALSE);
    m_bWriting = false;
    UpdateStatus();
    UpdateObsCombo();
    // Connections can change without a click in this dialog, so the state is polled every half
    // second.
    SetTimer(kRefreshTimer, 500);
    return TRUE;
}

// ---------------------------------------------------------------- combos

void CDlgCatConfig::InitCombo(UINT id)
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
    if (!combo) return;
    // Clearing also drops the selection, so each caller runs SelCombo next to restore it or fall
    // back.
    combo->ResetContent();
    switch (id) {
    case IDC_CCD_MAIN:
        Fill(combo, {{IDS_CAMDLG_CCD_NONE, nullptr, CCD_TYPE_NONE}, {IDS_CAMDLG_CCD_SBIG, nullptr, CCD_TYPE_SBIG},
                     {IDS_CAMDLG_CCD_BJ, nullptr, CCD_TYPE_BITRAN_BJ},
                     {IDS_CAMDLG_CCD_BT200, nullptr, CCD_TYPE_BITRAN_BT200},
                     {IDS_CAMDLG_CCD_NIL, nullptr, CCD_TYPE_NIL}});
        break;
    case IDC_CCD_SUB:
        Fill(combo, {{IDS_CAMDLG_CCD_NONE, nullptr, CCD_TYPE_SUB_NONE},
                     {IDS_CAMDLG_CCD_SBIG_TRACKING, nullptr, CCD_TYPE_SBIG_TRACKING},
                     {IDS_CAMDLG_CCD_BJ, nullptr, CCD_TYPE_BITRAN_BJ_SUB}});
        // This guide camera is not offered beside a BJ main camera. If it was chosen before,
        // SelCombo no longer finds its code and sets the guide camera to none.
        if (m_nCcdMain != CCD_TYPE_BITRAN_BJ)
            Fill(combo, {{IDS_CAMDLG_CCD_BT200_SUB, nullptr, CCD_TYPE_BITRAN_BT200_SUB}});
        break;
    case IDC_PORT_MAIN:
    case IDC_PORT_SUB: {
        const auto* type = static_cast<CComboBox*>(GetDlgItem(id == IDC_PORT_MAIN ? IDC_CCD_MAIN : IDC_CCD_SUB));
        // A port list stays empty until its camera type combo has a selection.
        if (!type || type->GetCurSel() < 0) break;
        // Guide camera codes lie 10 above the main camera's, so subtracting 10 lets one set of
        // comparisons serve both; a stored 12 is compared as 2.
        const int code = id == IDC_PORT_MAIN ? m_nCcdMain : m_nCcdSub - 10;
        FillUsb(combo);
        if (code == CCD_TYPE_BITRAN_BT200) Fill(combo, {{0, "PCI", CCD_PORT_PCI}});
        else if (code == CCD_TYPE_SBIG) FillLpt(combo);
        break;
    }
    default: break;
    }
}

// Selects the line whose item data equals the code. If no line has it, the first line is selected
// and the code is overwritten with none or the first USB port, so that the member agrees with what
// the user sees.
void CDlgCatConfig::SelCombo(UINT id, int* code)
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
    if (!combo) return;
    for (int i = 0; i < combo->GetCount(); ++i) {
        if (static_cast<int>(combo->GetItemData(i)) == *code) {
            combo->SetCurSel(i);
            return;
        }
    }
    combo->SetCurSel(combo->GetCount() > 0 ? 0 : -1);
    *code = id == IDC_CCD_MAIN ? int(CCD_TYPE_NONE) : id == IDC_CCD_SUB ? int(CCD_TYPE_SUB_NONE) : int(CCD_PORT_USB1);
}

void CDlgCatConfig::GetTelDll()
{
    m_TelDlls.clear();
    CString name;
    // The enumeration has to be opened, stepped and closed. A failed begin returns before there is
    // anything to close; a setting that can't be loaded ends the loop early, but the end call
    // still follows.
    if (!CTelReg::ReadEnumTelescopeDllName(CTelReg::enumBegin, name)) return;
    while (CTelReg::ReadEnumTelescopeDllName(CTelReg::enumNext, name)) {
        CTelDllSetting setting;
        if (!CTelReg::LoadTelescopeDllSetting(name, &setting)) break;
        m_TelDlls.push_back(setting);
    }
    CTelReg::ReadEnumTelescopeDllName(CTelReg::enumEnd, name);

    auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_TEL_LIST));
    if (!list || m_TelDlls.empty()) return;
    list->ResetContent();
    int selected = -1;
    // From here on a position in the list is used as an index into m_TelDlls, so the lines must
    // keep the order in which they are added.
    for (size_t i = 0; i < m_TelDlls.size(); ++i) {
        list->AddString(m_TelDlls[i].displayName);
        if (m_TelDlls[i].driverFile.CompareNoCase(m_strTelDll) == 0) selected = static_cast<int>(i);
    }
    // No stored driver matches, so the first one is taken and the member changed with it;
    // otherwise the list would show one driver and the settings name another.
    if (selected < 0) {
        selected = 0;
        m_strTelDll = m_TelDlls[0].driverFile;
    }
    list->SetCurSel(selected);
    m_strConnectKind = m_TelDlls[static_cast<size_t>(selected)].kind;
}

void CDlgCatConfig::GetComPort()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_COM_PORT));
    if (!combo) return;
    combo->ResetContent();
    int selected = 0;
    for (int i = 1; i <= 9; ++i) {
        CString port;
        port.Format("COM%d", i);
        combo->AddString(port);
        if (port.CompareNoCase(m_strComPort) == 0) selected = i - 1;
    }
    combo->SetCurSel(selected);
    combo->GetLBText(selected, m_strComPort);
}

void CDlgCatConfig::OnSelchangeCslCmbCcdMain()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CCD_MAIN));
    if (combo->GetCurSel() < 0) return;
    m_nCcdMain = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
    // Everything that depends on the main camera type is rebuilt in order: the guide camera list
    // first, since it can change m_nCcdSub, then both port lists, which use the two type codes.
    InitCombo(IDC_CCD_SUB);
    SelCombo(IDC_CCD_SUB, &m_nCcdSub);
    InitCombo(IDC_PORT_MAIN);
    SelCombo(IDC_PORT_MAIN, &m_nPortMain);
    InitCombo(IDC_PORT_SUB);
    SelCombo(IDC_PORT_SUB, &m_nPortSub);
    UpdateStatus();
}

// The main camera's lists don't depend on the guide camera, so only the guide port list is
// rebuilt.
void CDlgCatConfig::OnSelchangeCslCmbCcdSub()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CCD_SUB));
    if (combo->GetCurSel() < 0) return;
    m_nCcdSub = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
    InitCombo(IDC_PORT_SUB);
    SelCombo(IDC_PORT_SUB, &m_nPortSub);
    UpdateStatus();
}

void CDlgCatConfig::OnSelchangeCslCmbPortMain()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_PORT_MAIN));
    if (combo->GetCurSel() >= 0) m_nPortMain = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
}

void CDlgCatConfig::OnSelchangeCslCmbPortSub()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_PORT_SUB));
    if (combo->GetCurSel() >= 0) m_nPortSub = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
}

// Stores only the driver file; UpdateStatus then derives the connection kind from the same
// selection and switches between the port and address fields.
void CDlgCatConfig::OnSelchangeTslLstTel()
{
    const int sel = static_cast<CComboBox*>(GetDlgItem(IDC_TEL_LIST))->GetCurSel();
    if (sel >= 0 && sel < static_cast<int>(m_TelDlls.size())) m_strTelDll = m_TelDlls[static_cast<size_t>(sel)].driverFile;
    UpdateStatus();
}

void CDlgCatConfig::OnSelchangeTslCmbPort()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_COM_PORT));
    if (combo->GetCurSel() >= 0) combo->GetLBText(combo->GetCurSel(), m_strComPort);
}

// ---------------------------------------------------------------- refresh

void CDlgCatConfig::ShowItem(UINT id, BOOL show)
{
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CDlgCatConfig::EnableItem(UINT id, BOOL enable)
{
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}

// Writes only on a difference, because UpdateStatus runs twice a second and needless writes would
// flicker, and in an edit field would also move the caret. Case is ignored, so a change of case
// alone is not shown.
void CDlgCatConfig::SetItemTextIfDifferent(UINT id, const CString& text)
{
    CString now;
    GetDlgItemText(id, now);
    if (now.CompareNoCase(text) != 0) SetDlgItemText(id, text);
}

// Brings the controls into line with the chosen types, the controller's connection state and the
// selected driver. It runs on every timer tick, so a control enabled or disabled elsewhere is put
// right within half a second.
void CDlgCatConfig::UpdateStatus()
{
    const BOOL mainType = m_nCcdMain != CCD_TYPE_NONE;
    const BOOL subType = m_nCcdSub != CCD_TYPE_SUB_NONE;
    EnableItem(IDC_PORT_MAIN, mainType);
    EnableItem(IDC_CONNECT_MAIN, mainType);
    EnableItem(IDC_PORT_SUB, subType);
    EnableItem(IDC_CONNECT_SUB, subType);
    EnableItem(IDC_CONNECT_BOTH, mainType && subType);

    const int mainNow = m_pCat->CcdIsConnected(0);
    // Acts on a change only, so a connected camera's type list is locked once and not on every
    // tick.
    if (mainNow != m_bMainConnected) {
        EnableItem(IDC_CCD_MAIN, !mainNow);
        ShowItem(IDC_MAIN_BUSY, mainNow);
        // The disconnect text has the id after the connect text: 21065 is connect and 21066
        // disconnect.
        SetDlgItemText(IDC_CONNECT_MAIN, CamDlgString(IDS_CAMDLG_CONNECT_MAIN + (mainNow ? 1 : 0)));
        m_bMainConnected = mainNow;
    }
    const int subNow = m_pCat->CcdIsConnected(1);
    if (subNow != m_bSubConnected) {
        EnableItem(IDC_CCD_SUB, !subNow);
        ShowItem(IDC_SUB_BUSY, subNow);
        SetDlgItemText(IDC_CONNECT_SUB, CamDlgString(IDS_CAMDLG_CONNECT_SUB + (subNow ? 1 : 0)));
        m_bSubConnected = subNow;
    }
    // The text follows the main camera alone, as does the direction OnCfgBtnConnectBoth takes.
    SetItemTextIfDifferent(IDC_CONNECT_BOTH, CamDlgString(IDS_CAMDLG_CONNECT_BOTH + (mainNow ? 1 : 0)));

    // Kept in a member because OnCfgBtnConnectTele decides by it whether a click connects or
    // disconnects.
    m_bTelConnected = m_pCat->TelIsConnected();
    SetItemTextIfDifferent(IDC_CONNECT_TELE, CamDlgString(IDS_CAMDLG_CONNECT_TEL + (m_bTelConnected ? 1 : 0)));
    EnableItem(IDC_SEND_DATE, m_bTelConnected);
    EnableItem(IDC_TEL_LIST, !m_bTelConnected);
    EnableItem(IDC_SEND_ON_CONNECT, !m_bTelConnected);

    if (m_strConnectKind != "IP") {
        ShowItem(IDC_COM_BUSY, m_bTelConnected);
    } else {
        ShowItem(IDC_IP, !m_bTelConnected);
        ShowItem(IDC_IP_BUSY, m_bTelConnected);
    }

    for (UINT id : {IDC_SUB_LABEL1, IDC_SUB_LABEL2, IDC_SUB_LABEL3, IDC_SUB_FOCALLEN, IDC_SUB_FRATIO,
                    IDC_SUB_FOCALLEN_SPIN, IDC_SUB_FRATIO_SPIN})
        EnableItem(id, m_bSubScope);

    // The kind comes from the selected driver and decides which group is usable: the address
    // fields for "IP", the COM port fields for the rest.
    const int sel = static_cast<CComboBox*>(GetDlgItem(IDC_TEL_LIST))->GetCurSel();
    if (sel >= 0 && sel < static_cast<int>(m_TelDlls.size())) m_strConnectKind = m_TelDlls[static_cast<size_t>(sel)].kind;
    const BOOL ip = m_strConnectKind == "IP";
    for (UINT id : {IDC_COM_PORT, IDC_COM_LABEL, IDC_COM_BUSY}) EnableItem(id, !ip);
    for (UINT id : {IDC_IP, IDC_IP_BUSY, IDC_IP_LABEL}) EnableItem(id, ip);

    // AO can be chosen only for an SBIG main camera together with its tracking guide type. For
    // other pairs both member and box are cleared, so switching the type away and back loses the
    // check mark.
    if (m_nCcdMain == CCD_TYPE_SBIG && m_nCcdSub == CCD_TYPE_SBIG_TRACKING) {
        EnableItem(IDC_USE_AO, TRUE);
    } else {
        m_bUseAO = 0;
        CheckDlgButton(IDC_USE_AO, 0);
        EnableItem(IDC_USE_AO, FALSE);
    }
}

void CDlgCatConfig::OnTimer(UINT_PTR id)
{
    if (id == kRefreshTimer) UpdateStatus();
}

// ---------------------------------------------------------------- cameras

bool CDlgCatConfig::Ask(UINT textId)
{
    return AfxMessageBox(CamDlgString(textId), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Connects or disconnects, whichever the present state calls for. A busy camera is refused before
// any question is put. ask is FALSE when the caller has already asked.
void CDlgCatConfig::ConnectMain(BOOL ask)
{
    if (m_pCat->CcdIsConnected(0)) {
        if (!m_pCat->CcdCanDisconnect(0)) {
            AfxMessageBox(CamDlgString(IDS_CAMDLG_CCD_BUSY), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (ask && !Ask(IDS_CAMDLG_ASK_DISCONNECT_MAIN)) return;
        // The filter settings are saved while the camera is still connected, and loaded below only
        // after a connection has succeeded.
        m_pCat->CcdUpdateFilterReg(0, TRUE);
        m_pCat->CcdDisconnect(0);
    } else {
        if (ask && !Ask(IDS_CAMDLG_ASK_CONNECT_MAIN)) return;
        if (m_pCat->CcdConnect(0, m_nCcdMain, m_nPortMain)) m_pCat->CcdUpdateFilterReg(0, FALSE);
    }
}

// Works like ConnectMain, but without the filter settings, which are saved and loaded for the main
// camera only.
void CDlgCatConfig::ConnectSub(BOOL ask)
{
    if (m_pCat->CcdIsConnected(1)) {
        if (!m_pCat->CcdCanDisconnect(1)) {
            AfxMessageBox(CamDlgString(IDS_CAMDLG_CCD_BUSY), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (ask && !Ask(IDS_CAMDLG_ASK_DISCONNECT_SUB)) return;
        m_pCat->CcdDisconnect(1);
    } else {
        if (ask && !Ask(IDS_CAMDLG_ASK_CONNECT_SUB)) return;
        m_pCat->CcdConnect(1, m_nCcdSub, m_nPortSub);
    }
}

void CDlgCatConfig::OnCfgBtnConnectMain()
{
    ConnectMain(m_pCat->GetShowMsgBox());
    UpdateStatus();
}

void CDlgCatConfig::OnCfgBtnConnectSub()
{
    ConnectSub(m_pCat->GetShowMsgBox());
    UpdateStatus();
}

void CDlgCatConfig::OnCfgBtnConnectBoth()
{
    const int main = m_pCat->CcdIsConnected(0);
    const int sub = m_pCat->CcdIsConnected(1);
    if (m_pCat->GetShowMsgBox()) {
        // One question covers both cameras, so the two calls below don't ask again. It names both
        // only when they are in the same state; otherwise only the main camera will change.
        const UINT text = main ? (main == sub ? IDS_CAMDLG_ASK_DISCONNECT_BOTH : IDS_CAMDLG_ASK_DISCONNECT_MAIN)
                               : (main == sub ? IDS_CAMDLG_ASK_CONNECT_BOTH : IDS_CAMDLG_ASK_CONNECT_MAIN);
        if (!Ask(text)) return;
    }
    ConnectMain(FALSE);
    // The state is read again after ConnectMain, and the guide camera is switched only if it now
    // differs. With main on and guide off, main goes off and the guide is left alone. If main is
    // busy and stays on beside a connected guide, neither changes; if both are off and main fails
    // to connect, the guide isn't tried.
    if (m_pCat->CcdIsConnected(1) != m_pCat->CcdIsConnected(0)) ConnectSub(FALSE);
    UpdateStatus();
}

// ---------------------------------------------------------------- telescope

void CDlgCatConfig::OnCfgBtnConnectTele()
{
    const int ask = m_pCat->GetShowMsgBox();
    if (m_bTelConnected) {
        if (ask && !Ask(IDS_CAMDLG_ASK_DISCONNECT_TEL)) return;
        m_pCat->TelDisconnect();
    } else {
        if (ask && !Ask(IDS_CAMDLG_ASK_CONNECT_TEL)) return;
        const CString before = m_pCat->TelGetMessage(0);
        if (!before.IsEmpty()) AfxMessageBox(before, MB_OK);
        // Brings the send-on-connect box and the edits into the members before they are used
        // below.
        UpdateData(TRUE);
        CString name;
        const int sel = static_cast<CComboBox*>(GetDlgItem(IDC_TEL_LIST))->GetCurSel();
        // Driver and port are taken from the lists once more, so the connection uses what is on
        // screen now.
        if (sel >= 0 && sel < static_cast<int>(m_TelDlls.size())) {
            m_strTelDll = m_TelDlls[static_cast<size_t>(sel)].driverFile;
            name = m_TelDlls[static_cast<size_t>(sel)].displayName;
        }
        auto* port = static_cast<CComboBox*>(GetDlgItem(IDC_COM_PORT));
        if (port->GetCurSel() >= 0) port->GetLBText(port->GetCurSel(), m_strComPort);
        // Only the built-in back ends of the driver list connect; nothing is loaded from a file.
        m_pCat->TelConnectVelorr(name, m_strTelDll, m_strComPort);
        // Sent without the offset dialog, and only when the connection has succeeded.
        if (m_bSendObsDate && m_pCat->TelIsConnected()) TelSendDateObs(FALSE);
        if (ask) {
            const CString after = m_pCat->TelGetMessage(1);
            if (!after.IsEmpty()) AfxMessageBox(after, MB_OK);
        }
    }
    // Reached after connecting, after a failed attempt and after disconnecting, but not when the
    // user answered no. The message carries the resulting state, and goes to the main window if
    // the dialog has no parent.
    CWnd* parent = GetParent() ? GetParent() : AfxGetMainWnd();
    if (parent && parent != this) parent->SendMessage(WM_TEL_CONNECTION, 0, m_pCat->TelIsConnected());
    UpdateStatus();
}

// With ask set, the user first confirms an hour offset, which is stored in the controller;
// cancelling sends nothing.
void CDlgCatConfig::TelSendDateObs(BOOL ask)
{
    if (ask) {
        CDlgSendDateObs dlg(this);
        dlg.m_nHour = static_cast<int>(m_pCat->TelGetOffsetHour());
        if (dlg.DoModal() != IDOK) return;
        m_pCat->TelSetOffsetHour(dlg.m_nHour);
    }
    const double lng = m_pCat->GetCurrentObsLng();
    const double lat = m_pCat->GetCurrentObsLat();
    const double alt = m_pCat->GetCurrentObsAlt();
    const double tz = m_pCat->GetCurrentObsTz();
    // The time is taken after the dialog has closed, so the seconds spent in it don't make the
    // date stale. It is computed in the current site's time zone.
    tagADATE now{};
    GetNowDate(&now, tz);
    m_pCat->TelSetDateObs(now.year, now.month, now.day, now.hour, now.minute, now.second, now.timezone, lng, lat,
                          alt);
}

void CDlgCatConfig::OnCfgBtnSendDate()
{
    TelSendDateObs(TRUE);
}

void CDlgCatConfig::OnFieldchangedCfgIpaIpTele(NMHDR* /*header*/, LRESULT* result)
{
    *result = 0;
    StoreIp();
}

// Every change of the address, typed or pasted whole, is stored at once.
void CDlgCatConfig::OnChangeIp()
{
    // OnInitDialog sets the address while m_bWriting is on, so loading it doesn't write it back.
    if (!m_bWriting) StoreIp();
}

void CDlgCatConfig::StoreIp()
{
    auto* ip = static_cast<CIPAddressCtrl*>(GetDlgItem(IDC_IP));
    BYTE f[4] = {0, 0, 0, 0};
    ip->GetAddress(f[0], f[1], f[2], f[3]);
    m_strIP.Format("%d.%d.%d.%d", f[0], f[1], f[2], f[3]);
    // Written here because UpdateRegistry doesn't include the address. The default text plays a
    // part only when reading.
    CRegistry::UpdateReg(kTelSection, "IP", CString("0.0.0.0"), m_strIP, TRUE);
}

// ---------------------------------------------------------------- sites

void CDlgCatConfig::UpdateObsCombo()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_OBS));
    if (!combo) return;
    // Rebuilt from the controller after each add, edit or delete, so names and selection come from
    // its data and not from what the combo held.
    combo->ResetContent();
    for (int i = 0; i < m_pCat->GetObsItemCount(); ++i) {
        const CString name = m_pCat->GetObsName(i);
        if (!name.IsEmpty()) combo->AddString(name);
    }
    combo->SetCurSel(m_pCat->GetCurrentObs());
}

void CDlgCatConfig::OnSelendokCfgCmbObservation()
{
    const int sel = static_cast<CComboBox*>(GetDlgItem(IDC_OBS))->GetCurSel();
    // Takes effect at once, without waiting for OK, so a date sent next already uses this site.
    if (sel >= 0) m_pCat->SetCurrentObs(sel);
}

void CDlgCatConfig::OnBtnAddObs()
{
    CDlgCatObsItem dlg(this);
    dlg.m_nMode = CDlgCatObsItem::kModeAdd;
    // Offers a new name as a start; the finished site comes back in m_ObsItem and is added only on
    // OK.
    dlg.m_strName = m_pCat->GetNewObsName();
    if (dlg.DoModal() != IDOK) return;
    m_pCat->AddObsItem(&dlg.m_ObsItem);
    UpdateObsCombo();
}

void CDlgCatConfig::OnBtnEditObs()
{
    const int index = m_pCat->GetCurrentObs();
    CDlgCatObsItem dlg(this);
    // The dialog works on a copy, so cancelling leaves the controller's site as it was.
    if (index < 0 || !m_pCat->GetObsItem(index, &dlg.m_ObsItem)) return;
    dlg.m_nMode = CDlgCatObsItem::kModeEdit;
    if (dlg.DoModal() != IDOK) return;
    m_pCat->UpdateObsItem(index, &dlg.m_ObsItem);
    UpdateObsCombo();
}

void CDlgCatConfig::OnBtnDelObs()
{
    const int sel = static_cast<CComboBox*>(GetDlgItem(IDC_OBS))->GetCurSel();
    // Asked every time, whatever GetShowMsgBox says, unlike the connection questions.
    if (sel < 0 || !Ask(IDS_CAMDLG_ASK_DELETE_SITE)) return;
    m_pCat->DeleteObsItem(sel);
    UpdateObsCombo();
}

// ---------------------------------------------------------------- optics

void CDlgCatConfig::ReadOptics()
{
    // Reads the fields directly instead of through UpdateData, because it runs at each keystroke:
    // an integer field that is empty for a moment simply counts as 0.
    auto text = [this](UINT id) {
        CString t;
        GetDlgItemText(id, t);
        return t;
    };
    m_nFocalLen = std::atoi(text(IDC_FOCALLEN));
    m_dFratio = FwAtof(text(IDC_FRATIO));
    m_nSubFocalLen = std::atoi(text(IDC_SUB_FOCALLEN));
    m_dSubFratio = FwAtof(text(IDC_SUB_FRATIO));
}

// Limits all four values, not just the one edited, and tells whether any of them changed. A focal
// length of 12000 becomes 9999 and the result is true; 1000 stays and alone gives false.
bool CDlgCatConfig::ClampOptics()
{
    bool changed = false;
    for (int* v : {&m_nFocalLen, &m_nSubFocalLen}) {
        const int c = std::clamp(*v, 0, kFocalMax);
        changed |= c != *v;
        *v = c;
    }
    for (double* v : {&m_dFratio, &m_dSubFratio}) {
        const double c = std::clamp(*v, 0.0, kFratioMax);
        changed |= c != *v;
        *v = c;
    }
    return changed;
}

void CDlgCatConfig::WriteOptics()
{
    // Each text set here sends a change message at once. Without the flag the handler would call
    // ReadOptics while later fields still hold old text, and overwrite the new values with it.
    m_bWriting = true;
    CString text;
    text.Format("%d", m_nFocalLen);
    SetItemTextIfDifferent(IDC_FOCALLEN, text);
    text.Format("%.1f", m_dFratio);
    SetItemTextIfDifferent(IDC_FRATIO, text);
    text.Format("%d", m_nSubFocalLen);
    SetItemTextIfDifferent(IDC_SUB_FOCALLEN, text);
    text.Format("%.1f", m_dSubFratio);
    SetItemTextIfDifferent(IDC_SUB_FRATIO, text);
    m_bWriting = false;
}

// Serves all four optics fields. The text is written back only when a value was out of range;
// otherwise typing "6." would turn into "6.0" under the caret.
void CDlgCatConfig::OnChangeCfgEdtFocallen()
{
    if (m_bWriting) return;
    ReadOptics();
    if (ClampOptics()) WriteOptics();
}

void CDlgCatConfig::OnChangeCfgEdtFratio() { OnChangeCfgEdtFocallen(); }
void CDlgCatConfig::OnChangeCfgEdtSubFocallen() { OnChangeCfgEdtFocallen(); }
void CDlgCatConfig::OnChangeCfgEdtSubFratio() { OnChangeCfgEdtFocallen(); }

// A spin step of one optics value: up when the delta is 0 or less, then clamped and shown.
template <class T>
void CDlgCatConfig::SpinOptic(NMHDR* header, LRESULT* result, T CDlgCatConfig::*value, T step)
{
    *result = 1;
    // The result of 1 stops the spin control from moving its own position, because the edit field
    // holds the value. Reading first makes the step start from the text on screen.
    ReadOptics();
    // Stepping may overshoot, which the clamp then corrects: 9995 plus 10 gives 10005 and ends at
    // 9999, and 0.0 minus 0.1 ends at 0.0.
    this->*value += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? step : -step;
    ClampOptics();
    WriteOptics();
}

void CDlgCatConfig::OnDeltaposSpnFocallen(NMHDR* header, LRESULT* result)
{
    SpinOptic(header, result, &CDlgCatConfig::m_nFocalLen, 10);
}

void CDlgCatConfig::OnDeltaposSpnFratio(NMHDR* header, LRESULT* result)
{
    SpinOptic(header, result, &CDlgCatConfig::m_dFratio, 0.1);
}

void CDlgCatConfig::OnDeltaposCfgSpnSubFocallen(NMHDR* header, LRESULT* result)
{
    SpinOptic(header, result, &CDlgCatConfig::m_nSubFocalLen, 10);
}

void CDlgCatConfig::OnDeltaposCfgSpnSubFratio(NMHDR* header, LRESULT* result)
{
    SpinOptic(header, result, &CDlgCatConfig::m_dSubFratio, 0.1);
}

void CDlgCatConfig::OnCfgChkSubFocallen()
{
    // The member is set at once because UpdateStatus enables the second telescope's fields by it.
    m_bSubScope = IsDlgButtonChecked(IDC_SUB_SCOPE);
    UpdateStatus();
}

void CDlgCatConfig::OnCfgChkSendObsdate()
{
    m_bSendObsDate = IsDlgButtonChecked(IDC_SEND_ON_CONNECT);
}

// ---------------------------------------------------------------- closing

void CDlgCatConfig::OnCancel()
{
    // Closing by Cancel saves as well; there is no way to leave this dialog that discards the
    // edits. A rejected observer name therefore keeps it open here too.
    OnOK();
}

// Checks everything before the first setter, so a refused close leaves the controller's optics and
// observer unchanged and the refresh timer running. Then it passes on the values, updates the
// chart, prepares the connected devices and closes.
void CDlgCatConfig::OnOK()
{
    if (!UpdateData(TRUE)) return;
    for (const char* p = m_strObserver.GetString(); *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // Only printable ASCII from space to tilde is accepted, and an empty name passes. An
        // accented letter in UTF-8 has bytes of 0x80 and above and is refused.
        if (c < 0x20 || c > 0x7E) {
            AfxMessageBox(CamDlgString(IDS_CAMDLG_OBSERVER_ASCII), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    m_pCat->TelSetFocalLen(m_nFocalLen, 0);
    m_pCat->TelSetFratio(m_dFratio, 0);
    m_pCat->TelSetSubTelescope(m_bSubScope);
    // Index 1 is the guide camera's optics. Without a second telescope it gets the main values:
    // with 1000 and 240 entered and the box off, both indexes receive 1000.
    m_pCat->TelSetFocalLen(m_bSubScope ? m_nSubFocalLen : m_nFocalLen, 1);
    m_pCat->TelSetFratio(m_bSubScope ? m_dSubFratio : m_dFratio, 1);
    m_pCat->TelSetObserver(m_strObserver);
    // What was confirmed is stored at once: the controller's copy, read at the next start, must not wait for
    // an orderly end to give the next frames' cards their telescope and observer.
    m_pCat->UpdateRegistry(TRUE);
    // The chart is optional, so each use of it below is guarded as well.
    if (m_pChart) {
        m_pChart->SetTelescopeFocalLen(m_nFocalLen);
        m_pChart->Redraw();
    }

    const int main = m_pCat->CcdIsConnected(0);
    const int sub = m_pCat->CcdIsConnected(1);
    double w = 0, h = 0, distance = 0;
    // The chart shows the main camera's field when one is connected; the guide camera's chip
    // stands in only when there is no main camera.
    if (main) {
        m_pCat->CorrectCcdInfo(0, TRUE);
        if (m_pCat->CcdIs2On1Port()) m_pCat->CorrectCcdInfo(1, TRUE);
        if (m_pCat->CcdGetChipSize(0, &w, &h) && m_pChart) m_pChart->SetCameraSize(w, h);
        if (m_pCat->CcdGetSubChipSize(0, &w, &h, &distance)) {
            if (m_pChart) m_pChart->SetSubCameraSize(w, h, distance);
        } else if (m_pChart) {
            // Zero sizes replace the second chip's frame that an earlier camera may have left on
            // the chart.
            m_pChart->SetSubCameraSize(0, 0, 0);
        }
        m_pCat->CcdSetAOInstalled(m_bUseAO, 0);
        m_pCat->CcdSetAOInstalled(m_bUseAO, 1);
        if (m_bUseAO) m_pCat->CcdSetAOTilt(2048, 2048, 0);
    } else if (sub) {
        m_pCat->CorrectCcdInfo(1, TRUE);
        if (m_pCat->CcdGetChipSize(1, &w, &h) && m_pChart) m_pChart->SetCameraSize(w, h);
    }
    if (m_pCat->TelIsConnected()) m_pCat->TelShowPad(TRUE);
    // The second argument is the camera index and the first the filter: the main camera is set to
    // its current filter, the guide camera to filter 1.
    if (main) m_pCat->CcdInitFTurret(m_pCat->CcdGetFilter(0), 0);
    if (sub) m_pCat->CcdInitFTurret(1, 1);
    // Stopped only now that closing is certain, so no tick runs UpdateStatus while the dialog is
    // ending.
    KillTimer(kRefreshTimer);
    CDialog::OnOK();
}

// The gallery draws the dialog over a controller of its own with nothing connected.
AFX_GALLERY_WINDOW("camdlg", CDlgCatConfig::IDD, CDlgCatConfig, AFX_GALLERY_ONE_LOOK, []() {
    CRecordingWnd owner;
    owner.CreateRecorder();
    {
        CCat cat(&owner);
        CDlgCatConfig dialog(&cat, nullptr);
        dialog.DoModal();
    }
    owner.DestroyWindow();
    return std::unique_ptr<CWnd>();
})

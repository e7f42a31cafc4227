/*
 * Drives the element update dialog, in which one button does two jobs in turn. With m_nState 1 it
 * reads the control file, from the network or from disk, and fills the list; with m_nState 2 it
 * hands the ticked sections to EluRunUpdate. Row i of the list stands for m_sections[i]
 * throughout. While either job runs m_bBusy is set, and a Cancel then only sets m_bStop; the job
 * gives up when it sees the flag, and the button's handler closes the dialog. The source, proxy
 * and file choices are kept in the registry.
 */
#include "OrrEluDlg.h"

#include <QString>

#include <sys/stat.h>

#include "Busy.h"
#include "CommonDialogs.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "DlgProxy.h"
#include "FwPaths.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Resources.h"
#include "ui_30102_OrrEluDlg.h"

AFX_DIALOG_TEMPLATE(30102, Dlg30102)

namespace {

constexpr int IDC_RADIO_NET = 30002, IDC_RADIO_FILE = 30003, IDC_CONNECTION = 30004, IDC_FILE = 30005;
constexpr int IDC_SCAN = 30006, IDC_INFO = 30008, IDC_LIST = 30009, IDC_STEP = 30011, IDC_LIST_LABEL = 30012;
constexpr int IDC_ESTIMATE = 30016, IDC_SETUP = 31001, IDC_BROWSE = 31002, IDC_PROGRESS = 31004, IDC_METHOD = 31006;
constexpr const char* kSection = "Velelu";

CString Str(UINT id) { return AfxLoadString(id); }

}  // namespace

BEGIN_MESSAGE_MAP(COrrEluDlg, CVelDialog)
    ON_BN_CLICKED(IDC_RADIO_NET, OnEluRadioTypeNet)
    ON_BN_CLICKED(IDC_RADIO_FILE, OnEluRadioTypeFile)
    ON_BN_CLICKED(IDC_SETUP, OnEluTypeNetSetup)
    ON_BN_CLICKED(IDC_BROWSE, OnEluTypeFileRef)
    ON_BN_CLICKED(IDC_SCAN, OnEluScanUpdate)
    ON_CLBN_CHKCHANGE(IDC_LIST, OnCheckchangeList)
END_MESSAGE_MAP()

COrrEluDlg::COrrEluDlg(CCorVel* chart, CCorVel* secondChart, CWnd* parent)
    : CVelDialog(chart, secondChart, IDD, parent)
{
}
COrrEluDlg::COrrEluDlg(CWnd* parent) : CVelDialog(IDD, parent) {}

BOOL COrrEluDlg::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    // The deployment's update server; "Debug" switches nothing.
    CRegistry::Read(kSection, kControlUrlValue, kDefaultControlUrl, &m_strControlUrl);
    CRegistry::Read(kSection, "UpdateViaNet", 1, &m_nUpdateType);
    // ShowUpdateType compares with exactly 1 and 0, so a stored 5 would check neither radio
    // button; it becomes 1 here.
    m_nUpdateType = m_nUpdateType ? 1 : 0;
    CString text;
    CRegistry::Read(kSection, "UseProxy", "0", &text);
    m_net.useProxy = std::atoi(text) != 0;
    CRegistry::Read(kSection, "ProxyAddress", "localhost", &m_net.proxyAddress);
    CRegistry::Read(kSection, "ProxyPort", "3128", &text);
    m_net.proxyPort = std::atoi(text);
    CRegistry::Read(kSection, "UpdateFile", "", &m_strUpdateFile);
    SetDlgItemText(IDC_FILE, m_strUpdateFile);
    // Needs m_net.useProxy, so it comes after the proxy settings are read.
    ShowUpdateType();
    SetDlgItemText(IDC_STEP, Str(30159));
    for (int id : {IDC_LIST_LABEL, IDC_ESTIMATE, IDC_LIST, IDC_PROGRESS}) GetDlgItem(id)->EnableWindow(FALSE);
    // No sections are loaded yet, so this fills the estimate with the times for 0 bytes.
    OnCheckchangeList();
    ShowIdleInfo();
    m_nState = 1;
    return TRUE;
}

void COrrEluDlg::ShowIdleInfo() { SetDlgItemText(IDC_INFO, Str(30143) + Str(30144) + Str(30145)); }

// Brings the controls in line with m_nUpdateType: the proxy controls work only for the network,
// the file controls only for an update file. It also stores the choice, so each switch is
// remembered even if no update follows.
void COrrEluDlg::ShowUpdateType()
{
    static_cast<CButton*>(GetDlgItem(IDC_RADIO_NET))->SetCheck(m_nUpdateType == 1);
    static_cast<CButton*>(GetDlgItem(IDC_RADIO_FILE))->SetCheck(m_nUpdateType == 0);
    GetDlgItem(IDC_SETUP)->EnableWindow(m_nUpdateType == 1);
    GetDlgItem(IDC_CONNECTION)->EnableWindow(m_nUpdateType == 1);
    GetDlgItem(IDC_BROWSE)->EnableWindow(m_nUpdateType == 0);
    GetDlgItem(IDC_FILE)->EnableWindow(m_nUpdateType == 0);
    SetDlgItemText(IDC_CONNECTION, Str(m_net.useProxy ? 30160 : 30161));
    CRegistry::Write(kSection, "UpdateViaNet", m_nUpdateType);
}

void COrrEluDlg::OnEluRadioTypeNet() { m_nUpdateType = 1, ShowUpdateType(); }
void COrrEluDlg::OnEluRadioTypeFile() { m_nUpdateType = 0, ShowUpdateType(); }

void COrrEluDlg::OnEluTypeNetSetup()
{
    CDlgProxy dialog;
    dialog.m_nUseProxy = m_net.useProxy ? 1 : 0;
    dialog.m_strProxyAddress = m_net.proxyAddress;
    dialog.m_nProxyPort = m_net.proxyPort;
    // OK puts the proxy into force for the next fetch and stores it at once; otherwise m_net and
    // the registry stay as they are.
    if (dialog.DoModal() == IDOK) {
        m_net.useProxy = dialog.m_nUseProxy != 0;
        m_net.proxyAddress = dialog.m_strProxyAddress;
        m_net.proxyPort = dialog.m_nProxyPort;
        CString text;
        text.Format("%d", m_net.useProxy ? 1 : 0);
        CRegistry::Write(kSection, "UseProxy", text);
        CRegistry::Write(kSection, "ProxyAddress", m_net.proxyAddress);
        text.Format("%d", m_net.proxyPort);
        CRegistry::Write(kSection, "ProxyPort", text);
    }
    ShowIdleInfo();
    SetDlgItemText(IDC_CONNECTION, Str(m_net.useProxy ? 30160 : 30161));
}

void COrrEluDlg::OnEluTypeFileRef()
{
    CString start;
    CRegistry::Read("Files", "EluDir", "", &start);
    CFileDialog dialog(TRUE, "ini", "*.ini", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, Str(30106), nullptr);
    // lpstrInitialDir only points at the text, so start has to live until DoModal returns.
    if (!start.IsEmpty()) dialog.m_ofn.lpstrInitialDir = start;
    if (dialog.DoModal() != IDOK) return;
    // Only the path is taken here; the file itself is not read before the scan.
    m_strUpdateFile = dialog.GetPathName();
    SetDlgItemText(IDC_FILE, m_strUpdateFile);
    CRegistry::Write(kSection, "UpdateFile", m_strUpdateFile);
}

// A text from the update functions says more than the id's standard text, so it takes precedence
// when there is one.
void COrrEluDlg::Tell(UINT id, const CString& text)
{
    if (text.IsEmpty()) AfxMessageBox(id, MB_OK | MB_ICONINFORMATION);
    else AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

void COrrEluDlg::OnCancel()
{
    // Closing now would end the dialog under the running work, which still uses its controls and
    // members.
    if (m_bBusy) {
        m_bStop = true;  // the running work returns within a fraction of a second, then the dialog closes
        return;
    }
    CVelDialog::OnCancel();
}

// Answers one flag per section, in the order of m_sections. A disabled row counts as not ticked,
// and a section without a row yet stays false, so the call also works while the list is empty or
// being filled.
std::vector<bool> COrrEluDlg::Ticked()
{
    CCheckListBox* list = static_cast<CCheckListBox*>(GetDlgItem(IDC_LIST));
    std::vector<bool> ticked(m_sections.size(), false);
    for (size_t i = 0; i < m_sections.size() && int(i) < list->GetCount(); ++i)
        ticked[i] = list->GetCheck(int(i)) == 1 && list->IsEnabled(int(i));
    return ticked;
}

void COrrEluDlg::OnCheckchangeList()
{
    long long total = 0;
    const std::vector<bool> ticked = Ticked();
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (ticked[i]) total += m_sections[i].size;
    CString text;
    text.Format(Str(30182), (const char*)EluEstimateTime(total, 56000), (const char*)EluEstimateTime(total, 1500000));
    SetDlgItemText(IDC_ESTIMATE, text);
}

// True means the control file was read and listed, even if nothing in it is newer; false means a
// failure, already reported, or a stop.
bool COrrEluDlg::ScanUpdate()
{
    EluControl control;
    UINT why = 0;
    CString message;
    if (m_nUpdateType == 1) {
        // Redirects replace m_strControlUrl, and DoUpdate passes on the replaced URL, against
        // which relative DATA entries are resolved.
        why = EluFetchControl(m_strControlUrl, m_net, control, &message, [this]() { return Stopping(); });
    } else {
        struct stat st {};
        if (m_strUpdateFile.IsEmpty()) why = 30164;
        else if (stat(m_strUpdateFile, &st) != 0) why = 30165;
        else why = ReadEluControlFile(std::string(m_strUpdateFile), control);
    }
    // Tested before why, so a user who closes the dialog gets no error message about the
    // broken-off fetch.
    if (m_bStop) return false;
    if (why) return Tell(why, message), false;
    SetDlgItemText(IDC_INFO, control.comment);
    m_sections = control.sections;
    CCheckListBox* list = static_cast<CCheckListBox*>(GetDlgItem(IDC_LIST));
    list->ResetContent();
    bool anyNewer = false;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const CUpdateObject& s = m_sections[i];
        CString line;
        // The name in 20 characters (never a character cut in two), then its size and date.
        const QString name = QString::fromUtf8(s.name.GetString()).left(20).leftJustified(20);
        // The size is cut to whole KB: 51200 bytes show as 50KB, 1000 bytes as 0KB.
        line.Format("%s %4ldKB  (%s)", name.toUtf8().constData(), long(s.size / 1024), (const char*)s.date);
        list->AddString(line);
        const bool newer = EluIsNewer(s);
        // A section that is not newer stays visible but disabled, and Ticked leaves it out.
        list->Enable(int(i), newer);
        list->SetCheck(int(i), newer ? 1 : 0);
        anyNewer = anyNewer || newer;
        // After rows 64, 128 and so on, waiting messages are handled, so that a Cancel during a
        // long list can set m_bStop.
        if (i % 64 == 63) {
            AfxPumpMessages();
            if (m_bStop) return false;
        }
    }
    GetDlgItem(IDC_ESTIMATE)->EnableWindow(TRUE);
    OnCheckchangeList();
    // With nothing newer m_nState stays 1 and the button, disabled by OnEluScanUpdate, stays so:
    // there is nothing to install.
    if (anyNewer) {
        SetDlgItemText(IDC_STEP, Str(30169));
        for (int id : {IDC_SCAN, IDC_LIST_LABEL, IDC_LIST}) GetDlgItem(id)->EnableWindow(TRUE);
        m_nState = 2;
    } else {
        SetDlgItemText(IDC_STEP, Str(30168));
    }
    // From here on the source is fixed, so that DoUpdate fetches from the place the listed
    // sections came from.
    for (int id : {IDC_METHOD, IDC_RADIO_NET, IDC_RADIO_FILE, IDC_SETUP, IDC_CONNECTION, IDC_BROWSE, IDC_FILE})
        GetDlgItem(id)->EnableWindow(FALSE);
    return true;
}

bool COrrEluDlg::DoUpdate()
{
    // Taken once before the run, so the choice handed to EluRunUpdate is the one that stood when
    // the button was pressed.
    const std::vector<bool> ticked = Ticked();
    for (int id : {57670, IDC_SCAN, IDC_LIST})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
    SetDlgItemText(IDC_STEP, Str(m_nUpdateType ? 30173 : 30178));
    CProgressCtrl* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS));
    bar->EnableWindow(TRUE);
    bar->SetRange32(0, 100);
    bar->SetPos(0);
    EluRunSettings run;
    run.elementFolder = std::string(AfxGetUserDataDir());
    run.chart = m_pCorVel;
    run.secondChart = m_pSubCorVel;
    run.parent = this;
    run.network = m_nUpdateType == 1;
    run.controlUrl = m_strControlUrl;
    run.controlFile = std::string(m_strUpdateFile);
    run.stop = [this]() { return Stopping(); };
    CString message;
    const UINT why = EluRunUpdate(run, m_net, m_sections, ticked, [bar](int percent) { bar->SetPos(percent); }, &message);
    if (CWnd* w = GetDlgItem(57670)) w->EnableWindow(TRUE);
    if (m_bStop && why != kEluStoppedPartway) return false;  // nothing changed: the dialog just closes
    // A run stopped partway gets here too, so its message names what was installed before the
    // caller closes the dialog.
    if (why) {
        Tell(why, message);
        bar->SetPos(0);
        SetDlgItemText(IDC_STEP, Str(30169));
        // m_nState is still 2, so the next press tries the update again with the ticks as they
        // then are.
        for (int id : {IDC_SCAN, IDC_LIST}) GetDlgItem(id)->EnableWindow(TRUE);
        return false;
    }
    // After a complete run the button stays disabled, which rules out a second run from the same
    // list.
    for (int id : {IDC_LIST, IDC_LIST_LABEL, IDC_SCAN, IDC_ESTIMATE}) GetDlgItem(id)->EnableWindow(FALSE);
    bar->SetPos(100);
    return true;
}

void COrrEluDlg::OnEluScanUpdate()
{
    // Messages are handled during the work, so the handler could be entered again before the first
    // call has returned.
    if (m_bBusy) return;
    m_bBusy = true;
    m_bStop = false;
    // Clears m_bBusy on every way out, an exception included; if it stayed set, Cancel could no
    // longer close the dialog.
    struct Idle {
        COrrEluDlg& d;
        ~Idle() { d.m_bBusy = false; }
    } idle{*this};
    if (m_nState == 1) {
        GetDlgItem(IDC_SCAN)->EnableWindow(FALSE);
        SetDlgItemText(IDC_STEP, Str(30171));
        // After a failed scan m_nState is still 1, so the button scans again.
        if (!ScanUpdate()) {
            GetDlgItem(IDC_SCAN)->EnableWindow(TRUE);
            SetDlgItemText(IDC_STEP, Str(30159));
        }
    } else if (m_nState == 2) {
        if (DoUpdate()) SetDlgItemText(IDC_STEP, Str(30180));
    }
    if (m_bStop) {
        // Stopped by Close or Esc: the dialog closes as asked (after saying what was installed, if anything).
        m_bBusy = false;
        // Calls the base class directly to close. The destructor of idle writes m_bBusy after
        // this, so the dialog object must outlive the call.
        CVelDialog::OnCancel();
    }
}

// The dialog is modal and has ended when DoModal returns, so there is no window to hand over and
// the pointer is null.
AFX_GALLERY_WINDOW("elemupd", COrrEluDlg::IDD, COrrEluDlg, AFX_GALLERY_TWO_LOOKS, []() {
    COrrEluDlg dialog;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

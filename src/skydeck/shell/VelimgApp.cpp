// Start-up, the command line, recent files and the idle work of the program.
#include "VelimgApp.h"

#include <QDir>
#include <QFileInfo>

#include "ChildFrame.h"
#include "DlgSplash.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FwTrace.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "Registry.h"
#include "ShellServices.h"
#include "SimulatedCameras.h"
#include "SliderCtl.h"
#include "VelimgDoc.h"
#include "VelimgView.h"
#include "ProgramName.h"

namespace {
CVelimgApp* g_velimgApp = nullptr;
constexpr UINT IDS_SOCKETS_FAILED = 1638;
}  // namespace

CVelimgApp* GetVelimgApp() { return g_velimgApp; }

CVelimgApp::CVelimgApp() : CWinApp(kProgramName) { g_velimgApp = this; }

CVelimgApp::~CVelimgApp()
{
    DestroySplash();
    if (g_velimgApp == this) g_velimgApp = nullptr;
}

void CVelimgApp::DestroySplash()
{
    if (!m_pSplash) return;
    if (::IsWindow(m_pSplash)) m_pSplash->DestroyWindow();
    delete m_pSplash;
    m_pSplash = nullptr;
}

BOOL CVelimgApp::InitInstance()
{
    AfxEnableControlContainer();
    const std::vector<CString> args = GetCommandLineArgs();

    // The splash window, unless the first argument is "/Q".
    if (m_bAllowSplash && WantsSplash(args)) {
        m_pSplash = new CDlgSplash;
        if (!m_pSplash->Create()) DestroySplash();
    }
    if (!AfxSocketInit()) {
        AfxMessageBox(IDS_SOCKETS_FAILED, MB_OK);
        DestroySplash();
        return FALSE;
    }
    if (!AfxOleInit()) AfxMessageBox("Ole Initialization Failed");
    Enable3dControls();
    CustomRegister(nullptr);

    SetRegistryKey(kRegistryKey);
    // On this machine the simulated cameras are the hardware: they stand where the vendors' drivers load.
    PlugInSimulatedCameras();
    LoadStdProfileSettings(kRecentFiles);
    AddDocTemplate(new CMultiDocTemplate(IDR_IMAGETYPE, RUNTIME_CLASS(CVelimgDoc), RUNTIME_CLASS(CChildFrame),
                                         RUNTIME_CLASS(CVelimgView)));

    CMainFrame* frame = CreateMainFrame();
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        // A frame that never got its window deletes nothing of itself.
        if (!::IsWindow(frame)) delete frame;
        DestroySplash();
        return FALSE;
    }
    m_pMainWnd = frame;
    frame->DragAcceptFiles();
    EnableShellOpen();
    RegisterShellFileTypes(TRUE);

    if (!ProcessArguments(args)) {
        DestroySplash();
        if (::IsWindow(frame)) frame->DestroyWindow();
        m_pMainWnd = nullptr;
        return FALSE;
    }

    int show = SW_SHOWNORMAL;
    CRegistry::Read("General", "FramePosition", frame, &show);
    frame->ShowWindow(show);
    frame->UpdateWindow();
    DestroySplash();
    return TRUE;
}

CMainFrame* CVelimgApp::CreateMainFrame() { return new CMainFrame; }

int CVelimgApp::ExitInstance()
{
    DestroySplash();
    return CWinApp::ExitInstance();
}

BOOL CVelimgApp::WantsSplash(const std::vector<CString>& args)
{
    return args.empty() || args.front().CompareNoCase("/Q") != 0;
}

CString CVelimgApp::ArgumentPath(const CString& argument, BOOL* isSwitch)
{
    CString arg = argument;
    // A switch begins with '-' or '/'. Here an absolute path begins with '/' too: an argument that names
    // an existing file or folder, or that holds a further '/', is a path, not a switch.
    BOOL flag = FALSE;
    if (!arg.IsEmpty() && arg[0] == '-') {
        flag = TRUE;
    } else if (!arg.IsEmpty() && arg[0] == '/') {
        const QString text = QString::fromUtf8(arg.GetString());
        flag = !QFileInfo::exists(text) && text.indexOf(QLatin1Char('/'), 1) < 0;
    }
    if (flag) arg = arg.Mid(1);
    if (isSwitch) *isSwitch = flag;

    CString path = arg;
    WIN32_FIND_DATA found;
    if (HFIND search = FindFirstFile(arg, &found); search != INVALID_FIND_HANDLE) {
        FindClose(search);
        QString text = QString::fromUtf8(arg.GetString());
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash >= 0 ? text.left(slash + 1) : QString();
        path = CString((folder + QString::fromUtf8(found.cFileName)).toUtf8().constData());
    }
    return path;
}

BOOL CVelimgApp::ProcessArguments(const std::vector<CString>& args)
{
    for (const CString& argument : args) {
        BOOL isSwitch = FALSE;
        const CString path = ArgumentPath(argument, &isSwitch);
        m_readParam = CReadParam();
        m_readParam.SetFileTypeDefaulted(path);
        CCommandLineInfo info;
        info.ParseParam(path, isSwitch, TRUE);
        // A switch that names nothing must not open an empty window.
        if (info.m_nShellCommand == CCommandLineInfo::FileNew) info.m_nShellCommand = CCommandLineInfo::FileNothing;
        if (!ProcessShellCommand(info)) return FALSE;
    }
    return TRUE;
}

BOOL CVelimgApp::OnIdle(LONG count)
{
    // Once the frame's window is gone the pointer may be stale: it is looked at only while the window lives.
    if (auto* frame = ::IsWindow(m_pMainWnd) ? dynamic_cast<CMainFrame*>(m_pMainWnd) : nullptr) {
        frame->OnIdleUpdate();
        frame->OnChartIdle();
    }
    return CWinApp::OnIdle(count);
}

void CVelimgApp::AddToRecentFileList(LPCSTR path)
{
    const CString p(path ? path : "");
    if (p.Find("TWAIN:") >= 0 || p.Find("CLIPBOARD:") >= 0 || p.Find("CCD:") >= 0) return;
    if (!AfxGetDocManager().GetRecentFileList()) return;
    CWinApp::AddToRecentFileList(p);
}

CDocTemplate* CVelimgApp::GetImageTemplate()
{
    POSITION pos = GetFirstDocTemplatePosition();
    return pos ? GetNextDocTemplate(pos) : nullptr;
}

int CVelimgApp::GetDocumentCount()
{
    CDocTemplate* tmpl = GetImageTemplate();
    int count = 0;
    if (tmpl)
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos; tmpl->GetNextDoc(pos)) ++count;
    return count;
}

CDocument* CVelimgApp::FindDocument(const CString& path)
{
    CDocTemplate* tmpl = GetImageTemplate();
    if (!tmpl) return nullptr;
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) {
        CDocument* doc = tmpl->GetNextDoc(pos);
        if (doc->GetPathName().CompareNoCase(path) == 0) return doc;
    }
    return nullptr;
}

// Closing the main window ends the program: running camera work first (a user who keeps it keeps every
// window), then the modified images, then the devices; destroying it stores the bar layout, the placement and the shell's settings and deletes the
// controller and the windows the frame owns.
#include <vector>

#include <QDockWidget>
#include <QPointer>

#include "Cat.h"
#include "DlgTelPad.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FwClock.h"
#include "FwPaths.h"
#include "Gamma.h"
#include "Keys.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Sync.h"
#include "VelimgApp.h"
#include "VelimgDoc.h"

namespace {
constexpr UINT IDS_CCD_IN_USE = 61447;
constexpr UINT IDS_WAITING_FOR_CAMERA = 23250;
constexpr UINT IDS_CAMERA_DOES_NOT_STOP = 23251;
constexpr int kCancelAnswer = 2;
}  // namespace

BOOL CMainFrame::IsCameraInUse()
{
    if (!m_pCat) return FALSE;
    for (int camera = 0; camera < 2; ++camera)
        if (m_pCat->CcdIsConnected(camera) && !m_pCat->CcdCanDisconnect(camera)) return TRUE;
    return FALSE;
}

void CMainFrame::AbortAllCameraJobs()
{
    if (m_pCat) m_pCat->CcdAbortAll();
}

// Busy until the job has ended and no camera guides any more.
BOOL CMainFrame::IsControllerBusy() { return m_pCat && (m_pCat->IsBusy() || IsCameraInUse()); }

BOOL CMainFrame::WaitForController()
{
    CString waiting;
    waiting.LoadString(IDS_WAITING_FOR_CAMERA);
    CWaitCursor wait;
    DWORD start = GetTickCount();
    while (IsControllerBusy()) {
        if (GetTickCount() - start >= m_nControllerWaitLimitMs) {
            CString format, question;
            format.LoadString(IDS_CAMERA_DOES_NOT_STOP);
            question.Format(format, m_nControllerWaitLimitMs / 1000);
            // Yes ends without waiting longer; No keeps the program (and the camera's work) running.
            const int answer = AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION);
            if (answer != IDYES) {
                SetMessageText("");
                return FALSE;
            }
            break;
        }
        SetMessageText(waiting);
        Sleep(kControllerPollMs);
    }
    SetMessageText("");
    return TRUE;
}

void CMainFrame::OnClose()
{
    // The camera question comes before any window closes: No leaves the program as it was, Yes ends the
    // camera's work (guiding included) before the images are asked about.
    if (IsCameraInUse()) {
        if (AfxMessageBox(IDS_CCD_IN_USE, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        AbortAllCameraJobs();
        if (!WaitForController()) return;
    }

    // One closing pass: the documents ask with Yes / No / No to all / Cancel.
    SetCloseAll(TRUE);
    SetLastAnswer(0);
    CVelimgApp* app = GetVelimgApp();
    if (CDocTemplate* tmpl = app ? app->GetImageTemplate() : nullptr) {
        std::vector<CDocument*> docs;
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) docs.push_back(tmpl->GetNextDoc(pos));
        for (CDocument* doc : docs) {
            if (doc->SaveModified()) {
                doc->OnCloseDocument();
            } else if (GetLastAnswer() == kCancelAnswer) {
                SetCloseAll(FALSE);
                return;
            }
        }
    }

    SaveMeasuringSettings();
    if (m_pCat) {
        m_pCat->SetInCatConfig(1);
        if (m_pCat->CcdIsConnected()) {
            KillTimer(TIMER_CAMERA);
            for (int camera = 0; camera < 2; ++camera)
                if (m_pCat->CcdIsConnected(camera)) m_pCat->CcdDisconnect(camera);
        }
        if (m_pCat->TelIsConnected()) {
            KillTimer(TIMER_TELESCOPE);
            m_pCat->TelDisconnect();
        }
    }
    CRegistry::Write("BarCorVel", "Visible", ::IsWindow(&m_wndCorVel) ? (m_wndCorVel.IsVisible() ? 1 : 0) : m_bShowCorVel);
    SetCloseAll(FALSE);
    CMDIFrameWnd::OnClose();
}

void CMainFrame::OnDestroy()
{
    // The chart bar stores its own state as its window goes; the controller must not use its engine after.
    if (m_pCat) m_pCat->SetCorVel(nullptr);
    m_pCorVel = nullptr;
    if (::IsWindow(&m_wndCorVel)) {
        const QPointer<QDockWidget> dock = m_wndCorVel.GetDockWidget();
        m_wndCorVel.DestroyWindow();
        delete dock.data();  // a destroyed bar has no place in the layout stored below
    }
    if (!(GetKeyState(VK_SHIFT) & 0x8000)) SaveBarState("ControlBar");
    DestroyMeasuringWindows();
    DestroyCameraWindows();
    DestroySequentialWindow(TRUE);
    DestroyFocusWindows();
    CMDIFrameWnd::OnDestroy();

    CRegistry::Write("General", "FramePosition", this);
    char module[MAX_PATH + 1] = {};
    GetModuleFileName(nullptr, module, MAX_PATH);
    CRegistry::Write("General", "SkydeckPath", module);
    CRegistry::Write("General", "SkydeckCount", ++m_nSkydeckCount);
    CRegistry::Write("Color", "Foreground", m_crForeground);
    CRegistry::Write("Color", "Background", m_crBackground);
    CRegistry::Write("Color", "Position", m_crPosition);
    CRegistry::Write("Color", "PSF", m_crPsf);
    CRegistry::Write("General", "NewImageWhenRGB", m_nSavedNewImageWhenRGB);
    CRegistry::Write("General", "AutoLevelOnOpen", m_nAutoLevelOnOpen);
    CRegistry::Write("General", "AutoWindowSize", m_nSavedAutoWindowSize);
    CRegistry::Write("IO", "FitsBottomUp", m_nFitsBottomUp);
    CRegistry::Write("General", "UndoDefault", m_nSavedUndoDefault);
    CVmManager::WriteVmStatus(&m_vmStatus);
    if (m_pGamma) m_pGamma->Save();

    DestroyGuideWindows();
    delete m_pTelPad;
    m_pTelPad = nullptr;
    // Deleting the controller ends its worker.
    CCat* cat = m_pCat;
    m_pCat = nullptr;
    delete cat;
    CRegistry::Write("Telescope", "GetPositionInterval", m_nGetPositionInterval);
    if (&GetImageShell() == static_cast<CImageShell*>(this)) SetImageShell(nullptr);
}

CMainFrame::~CMainFrame()
{
    DestroyMeasuringWindows();
    DestroyCameraWindows();
    DestroySequentialWindow(TRUE);
    DeleteGuideWindows();
    DestroyFocusWindows();
    delete m_pGamma;
    delete m_pTelPad;
    delete m_pCat;
    if (&GetImageShell() == static_cast<CImageShell*>(this)) SetImageShell(nullptr);
}

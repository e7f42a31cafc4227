// The controller hub: construction and destruction, the worker loop, the job model, events, progress, the
// owned message box and the "Setting" section.
#include "Cat.h"
#include "CatLock.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "Busy.h"
#include "CcdCtrl.h"
#include "CorVel.h"
#include "EphCalc.h"
#include "FwClock.h"
#include "MsgBox.h"
#include "ObsctlStrings.h"
#include "Registry.h"
#include "TelCtrl.h"
#include "UiInbox.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "Wnd.h"

namespace {

const char kSettingSection[] = "Setting";

constexpr double kSecondsPerDay = 86400.0;

}  // namespace

// ---- lifecycle ----

CCat::CCat(CWnd* owner)
{
    m_pOwner = owner;
    m_hOwner = owner;
    m_hProgressWnd = owner;
    m_pLightImage = new CVelImage();
    m_pDarkImage = new CVelImage();
    m_pTelCtrl = new CTelCtrl(owner);
    m_ImageMatching.Start(nullptr);
    m_dAutoImgMatchExposure = 15.0;
    m_pAutoMatchImage = new CVelImage();
    m_nClockTick = AfxTickCount64();
    m_pCorVel = nullptr;
    // Loading reads and sets values through m_pTelCtrl, so this has to come after the telescope
    // control is created.
    UpdateRegistry(FALSE);
}

CCat::~CCat()
{
    // The worker stops first, while the whole object still exists: the disconnects below may ask the user,
    // and nothing may step a job meanwhile.
    End();
    if (CcdIsConnected(1)) CcdDisconnect(1);
    if (CcdIsConnected(0)) CcdDisconnect(0);
    if (TelIsConnected()) TelDisconnect();
    // Saving asks m_pTelCtrl for focal length, focal ratio and observer, so it must run before
    // that control is deleted below.
    UpdateRegistry(TRUE);

    delete m_pLightImage;
    delete m_pDarkImage;
    delete m_pAutoMatchImage;
    m_pLightImage = m_pDarkImage = m_pAutoMatchImage = nullptr;

    // Normally both are null after the disconnects; a control shared by both chips is deleted once.
    CCcdCtrl* mainCtrl = nullptr;
    CCcdCtrl* subCtrl = nullptr;
    {
        // The pointers are taken out under the lock but deleted after it is released, so nobody
        // can fetch a control that is being destroyed and the lock is not held while the
        // destructors run.
        CCatLock lock(this);
        mainCtrl = m_pCcdCtrl[0];
        subCtrl = m_pCcdCtrl[1];
        m_pCcdCtrl[0] = m_pCcdCtrl[1] = m_pCcdCtrlActive = nullptr;
    }
    delete mainCtrl;
    if (subCtrl != mainCtrl) delete subCtrl;
    delete m_pTelCtrl;
    m_pTelCtrl = nullptr;
}

// The constructor does not start this worker, so the settings are already loaded when the first
// step runs. The base call is qualified because this member hides it.
int CCat::Start()
{
    CThreadCtrl::Start(nullptr);
    return 1;
}

// ---- worker ----

int CCat::DoCommand()
{
    int mode = CAT_MODE_IDLE;
    {
        CCatLock lock(this);
        // OnTimer can call in while the worker is inside a step. Testing and setting the flag
        // under one lock lets a single caller through; the other returns 1 at once and has done
        // nothing.
        if (m_bBusy) return 1;
        m_bBusy = 1;
        // A held job takes no step; it is not ended either.
        mode = m_bJobsHeld ? CAT_MODE_IDLE : m_nCatMode;
    }

    // The step functions run on the copied mode with the lock released, since a step may wait for
    // a camera. A step returns 0 when its job is over, and only then does the mode fall back to
    // idle. A held job has the local mode idle, so m_nCatMode keeps its value.
    int goOn = 1;
    switch (mode) {
    case CAT_MODE_EXPOSURE: goOn = CcdExposeCmd(); break;
    case CAT_MODE_FOCUS: goOn = CcdFocusCmd(); break;
    case CAT_MODE_BATCH: goOn = CcdBatchCmd(); break;
    case CAT_MODE_SEQUENCE: goOn = CcdSequenceCmd(); break;
    default: break;
    }
    if (mode != CAT_MODE_IDLE && !goOn) {
        CCatLock lock(this);
        m_nCatMode = CAT_MODE_IDLE;
    }

    int side = CAT_SIDE_NONE;
    {
        // The side job is read after the main step, so a filter turn or cooling change requested
        // during that step gets its first step in this same pass. HoldJobs does not stop side
        // jobs.
        CCatLock lock(this);
        side = m_nSideJob;
    }
    int sideGoesOn = 1;
    if (side == CAT_SIDE_FILTER) sideGoesOn = CcdFilterCmd();
    else if (side == CAT_SIDE_COOLING) sideGoesOn = CcdCoolingCmd();
    if (side != CAT_SIDE_NONE && !sideGoesOn) {
        CCatLock lock(this);
        m_nSideJob = CAT_SIDE_NONE;
    }

    CCatLock lock(this);
    m_bBusy = 0;
    return 1;
}

// Takes effect at the next DoCommand; a step that is already running is finished first.
void CCat::HoldJobs(int hold)
{
    CCatLock lock(this);
    m_bJobsHeld = hold ? 1 : 0;
}

int CCat::OnIdle()
{
    CorrectCcdInfo(FALSE);
    m_Sound.OnIdle();
    return 1;
}

void CCat::OnTimer(UINT)
{
    DoCommand();
    OnIdle();
}

// A held job still counts as busy, because its mode is kept. A side job alone does not count.
int CCat::IsBusy()
{
    CCatLock lock(this);
    return m_nCatMode != CAT_MODE_IDLE ? 1 : 0;
}

int CCat::IsCcdBusy()
{
    CCatLock lock(this);
    return (m_nCatMode == CAT_MODE_EXPOSURE || m_nCatMode == CAT_MODE_FOCUS || m_nCatMode == CAT_MODE_BATCH ||
            m_nCatMode == CAT_MODE_SEQUENCE)
               ? 1
               : 0;
}

int CCat::IsCcdExposureBusy()
{
    CCatLock lock(this);
    return m_nCatMode == CAT_MODE_EXPOSURE ? 1 : 0;
}

int CCat::IsCcdBatchBusy()
{
    CCatLock lock(this);
    return m_nCatMode == CAT_MODE_BATCH ? 1 : 0;
}

int CCat::IsCcdSequenceBusy()
{
    CCatLock lock(this);
    return m_nCatMode == CAT_MODE_SEQUENCE ? 1 : 0;
}

void CCat::SetInCatConfig(int inConfig)
{
    CCatLock lock(this);
    m_bInCatConfig = inConfig;
}

// ---- events ----

int CCat::AddEventHandler(HWND window)
{
    std::lock_guard<std::mutex> lock(m_csEvents);
    // Refusing a second entry keeps each window to one message per event, and lets
    // RemoveEventHandler stop at the first match.
    if (std::find(m_EventHandlers.begin(), m_EventHandlers.end(), window) != m_EventHandlers.end()) return 0;
    m_EventHandlers.push_back(window);
    return 1;
}

int CCat::RemoveEventHandler(HWND window)
{
    std::lock_guard<std::mutex> lock(m_csEvents);
    for (size_t i = m_EventHandlers.size(); i-- > 0;) {
        if (m_EventHandlers[i] == window) {
            m_EventHandlers.erase(m_EventHandlers.begin() + static_cast<std::ptrdiff_t>(i));
            return 1;
        }
    }
    return 0;
}

void CCat::RaiseEvent(UINT wParam, LONG lParam)
{
    std::lock_guard<std::mutex> lock(m_csEvents);
    // Walking from the end keeps the remaining indices valid when an entry is erased. With A, B, C
    // and B gone, C is posted to first, B is erased at index 1, and A is still at index 0.
    for (size_t i = m_EventHandlers.size(); i-- > 0;) {
        HWND window = m_EventHandlers[i];
        if (::IsWindow(window)) {
            ::PostMessage(window, WM_CAT_EVENT, wParam, static_cast<LPARAM>(lParam));
        } else {
            m_EventHandlers.erase(m_EventHandlers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// ---- progress ----

void CCat::PostProgress(WPARAM code, const char* text, LPARAM value)
{
    // Posted, never sent, from every thread.
    fw::SendProgress(m_hProgressWnd, code, value, text, fw::GaugeDelivery::Post);
}

void CCat::ShowProgressInit(int show, const char* text, int total, int percentages, HWND target)
{
    m_bProgressShow = show;
    m_nProgressTotal = total;
    // Limits the posts to roughly one per fiftieth of the total. A total of 1000 gives a step of
    // 20; a total of 30 would give 0, so it is raised to 1.
    m_nProgressStep = std::max(1, total / 50);
    m_nProgressThreshold = 0;
    m_nProgressAccum = 0;
    m_bProgressPercent = percentages;
    m_strProgress = text ? text : "";
    m_hProgressWnd = target ? target : m_hOwner;
    if (show) PostProgress(PROGRESS_INIT, m_strProgress, 0);
}

// In percentage mode value is the position itself; otherwise it is an increment added to the
// running sum. Returns 0 when the user interface asks to stop, and 1 to go on, also when progress
// is hidden.
int CCat::ShowProgress(int value)
{
    if (!m_bProgressShow) return 1;
    if (m_bProgressPercent) {
        PostProgress(PROGRESS_POS, nullptr, value);
    } else {
        m_nProgressAccum += value;
        // With a total of 1000 and increments of 1, the first call posts 0 percent and moves the
        // threshold to 20; the next post comes at 21, as 2 percent.
        if (m_nProgressAccum > m_nProgressThreshold) {
            const int percent =
                m_nProgressTotal > 0 ? static_cast<int>(static_cast<double>(m_nProgressAccum) / m_nProgressTotal * 100.0)
                                     : 100;
            PostProgress(PROGRESS_POS, nullptr, percent);
            m_nProgressThreshold += m_nProgressStep;
        }
    }
    return ShowProgressContinue();
}

int CCat::ShowProgressContinue()
{
    // Only the UI thread has a queue of key and paint events; the worker thread has none to look at.
    if (!fw::IsUiThread()) return 1;
    return AfxBusyContinue() ? 1 : 0;
}

// Posts even when progress is hidden, unlike ShowProgress and ShowProgressEnd.
void CCat::ShowProgressMsg(const char* text)
{
    m_strProgress = text ? text : "";
    PostProgress(PROGRESS_MSG, m_strProgress, 0);
}

void CCat::ShowProgressMsg(int stringId)
{
    ShowProgressMsg(ObsctlString(static_cast<UINT>(stringId)));
}

void CCat::ShowProgressEnd(const char* text)
{
    // A second end call posts nothing, because the first one clears the flag.
    if (m_bProgressShow) {
        m_strProgress = text ? text : "";
        PostProgress(PROGRESS_END, m_strProgress, 0);
    }
    m_bProgressShow = 0;
}

// ---- other services ----

int CCat::MessageBox(HWND window, const char* text, const char* caption, UINT type)
{
    // The global qualifier is needed: the plain name would find this member and call itself
    // without end.
    return ::MessageBox(window, text, caption, type);
}

void CCat::SetCorVel(CCorVelEx* chart)
{
    m_pCorVel = chart;
    m_Sound.SetCorVel(chart);
}

double CCat::GetNowJd()
{
    tagADATE now{};
    GetNowDate(&now, 0.0);
    return GetJd(&now);
}

void CCat::SetTargetObject(CString name, double ra, double dec)
{
    {
        CCatLock lock(this);
        m_strTargetName = name;
        m_dTargetRa = ra;
        m_dTargetDec = dec;
        m_bTargetSet = 1;
    }
    // The telescope is called after the lock is released. Without a connection the target is only
    // remembered in the members.
    if (TelIsConnected()) {
        tagADATE date{};
        tagOBS site{};
        TelNowDateSite(&date, &site);
        m_pTelCtrl->SetPos(ra, dec, &date, &site);
    }
}

void CCat::CcdSetClickDataStr(CString name)
{
    CCatLock lock(this);
    m_strClickData = name;
}

// ---- settings ----

void CCat::SetGotoWaitSec(int seconds)
{
    m_dGotoWaitDay = static_cast<double>(seconds) / kSecondsPerDay;
}

int CCat::GetGotoWaitSec() const
{
    // Rounds instead of truncating, because seconds stored as a fraction of a day may come back
    // slightly low: 4.9999999 must still read as 5.
    return static_cast<int>(std::lround(m_dGotoWaitDay * kSecondsPerDay));
}

void CCat::UpdateRegistry(BOOL save)
{
    // The telescope values go through locals: a save writes what the getter returned, while a load
    // replaces the local and hands it back through the setter.
    int focal = m_pTelCtrl->TelGetFocalLen(0);
    CRegistry::UpdateReg(kSettingSection, "FocalLength", 1000, focal, CRegistry::integer, save);
    if (!save) m_pTelCtrl->TelSetFocalLen(focal, 0);

    double fratio = m_pTelCtrl->TelGetFratio(0);
    // The key text has to stay exactly as spelled, or values already stored under it would no
    // longer be found.
    CRegistry::UpdateReg(kSettingSection, "Fraite", 10.0, fratio, save);
    if (!save) m_pTelCtrl->TelSetFratio(fratio, 0);

    CString observer = m_pTelCtrl->TelGetObserver();
    CRegistry::UpdateReg(kSettingSection, "Observer", ObsctlString(IDS_CAT_OBSERVER_DEFAULT), observer, save);
    if (!save) m_pTelCtrl->TelSetObserver(observer);

    CRegistry::UpdateReg(kSettingSection, "SoundPlay", 1, m_Sound.m_bPlay, CRegistry::flag, save);
    CRegistry::UpdateReg(kSettingSection, "WaitForFilterRoll", 5, m_nFilterWaitSec, CRegistry::integer, save);
    // This wait is kept and stored in days, so its default is 5 seconds divided by 86400; the
    // waits around it are in seconds.
    CRegistry::UpdateReg(kSettingSection, "WaitForGoto", 5.0 / kSecondsPerDay, m_dGotoWaitDay, save);
    CRegistry::UpdateReg(kSettingSection, "WaitForAutoGuideSteady", 10.0, m_dAutoGuideSteadySec, save);
    CRegistry::UpdateReg(kSettingSection, "ShowMsgBox", 1, m_bShowMsgBox, CRegistry::flag, save);

    UpdateObsListReg(save);
}

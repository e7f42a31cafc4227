/*
 * Drives a relay calibration from start to stored result. OnStartStop starts a run or aborts the
 * current one; Start waits until the worker reports its step count, and after that Poll has to be
 * called repeatedly to move the progress and notice the end, which OnCalibEnd turns into stored
 * data or a failure message. m_Record is the one buffer that the worker's answers are read into,
 * and m_bCalibrating tells all methods whether a run is on.
 */
#include "RelayCalibRun.h"

#include "App.h"
#include "Busy.h"
#include "Cat.h"
#include "FwClock.h"
#include "Geometry.h"
#include "GuideCalibData.h"
#include "GuideCalibration.h"
#include "GuideDlgStrings.h"
#include "GuideSound.h"
#include "Keys.h"
#include "MsgBox.h"

namespace {

constexpr const char* kRunningPercent = "ｷｬﾘﾌﾞﾚｰｼｮﾝ中... (%d%%)";
constexpr const char* kAborting = "ｷｬﾘﾌﾞﾚｰｼｮﾝ中止処理中...";

// Clears the flag on every way out of the scope. It sets FALSE rather than the former value, so
// the flag has to be tested before a Guard is made.
struct Guard {
    BOOL& flag;
    explicit Guard(BOOL& f) : flag(f) { flag = TRUE; }
    ~Guard() { flag = FALSE; }
};

}  // namespace

CRelayCalibRun::CRelayCalibRun(CCat* cat, CGuideCalibData* data, CRelayCalibView* view)
    : m_pCat(cat), m_pData(data), m_pView(view)
{
}

void CRelayCalibRun::OnStartStop(const CCcdAutoGuide& record, CVelImage* dark, BOOL starChosen)
{
    // Start and Abort pump messages while they wait, so a second click can arrive before the first
    // is finished; it is dropped here.
    if (m_bStartBusy) return;
    Guard busy(m_bStartBusy);
    if (m_bCalibrating) {
        Abort();
        return;
    }
    m_Record = record;
    Start(dark, starChosen);
}

void CRelayCalibRun::Start(CVelImage* dark, BOOL starChosen)
{
    if (!starChosen) {
        AfxMessageBox(IDS_GUIDEDLG_NO_STAR);
        return;
    }
    if (m_pCat->GetShowMsgBox()) {
        CString text;
        text.Format(GuideDlgString(IDS_GUIDEDLG_CALIB_CONFIRM), m_pCat->TelGetMessage(2).GetString());
        if (AfxMessageBox(text, MB_OKCANCEL) != IDOK) return;
    }
    // Only an Esc pressed while the calibration runs stops it: one that closed an earlier window is
    // forgotten here.
    GetAsyncKeyState(VK_ESCAPE);
    m_pView->SetStartButtonText(kButtonStop);
    m_pCat->CcdSetAutoGuideInfo(&m_Record, 1);
    // The old calibration stops counting as valid before the worker starts, and a failed or
    // aborted run does not set the flag back here.
    m_pData->m_bCalibrated = FALSE;
    BOOL started = FALSE;
    const int accepted = m_pCat->CcdAutoGuideCalibStart(&m_Record, dark, 1);
    if (accepted) {
        // The worker reports its planned step count once the first move is under way.
        const DWORD begin = GetTickCount();
        for (;;) {
            Wait();
            // In state 1 CalibResult holds the number of planned steps, not a result code, so a
            // value other than 0 means the run is under way. State 2 before that counts as a
            // failed start.
            if (m_pCat->CcdGetAutoGuideCalibResult(&m_Record, 1) && m_Record.CalibState == 1 &&
                m_Record.CalibResult != 0) {
                started = TRUE;
                break;
            }
            // The unsigned difference stays right when the tick count wraps around to 0.
            if (m_Record.CalibState == 2 || GetTickCount() - begin >= DWORD(kStartWaitMs)) break;
        }
    }
    if (!started) {
        // A refused start or a worker that reports no steps: nothing runs.
        m_pCat->CcdAutoGuideCalibAbort(1);
        m_pCat->CcdAutoGuideCalibEnd(1);
        GuidePlaySound(m_pCat, GUIDE_SOUND_CALIB_FAIL);
        AfxMessageBox(IDS_GUIDEDLG_CALIB_FAILED);
        m_pView->SetStartButtonText(kButtonStart);
        m_pView->EndProgress();
        m_pView->UpdateControls();
        return;
    }
    CString text;
    text.Format(kRunningPercent, 0);
    m_pView->SetProgressMsg(text);
    // Progress counts ten units per step: 12 steps give a range of 120, and Poll sets step * 10.
    m_pView->InitProgress(m_Record.CalibResult * 10);
    // Set only now, so a Poll that arrives while Start is still pumping messages returns at once
    // and leaves the record to the loop above.
    m_bCalibrating = TRUE;
    m_pView->UpdateControls();
}

void CRelayCalibRun::Wait()
{
    // The worker hands its messages to this thread while it starts or stops: keep them flowing.
    m_pCat->CcdWaitTimeLoop(0.1, 1);
    AfxPumpMessages();
}

void CRelayCalibRun::Abort()
{
    m_pCat->CcdAutoGuideCalibAbort(1);
    m_pCat->CcdAutoGuideCalibEnd(1);
    // Cleared before the wait below, which pumps messages: a Poll arriving there must not take the
    // aborted record for a normal end and report it.
    m_bCalibrating = FALSE;
    m_pView->EndProgress();
    m_pView->SetProgressMsg(kAborting);
    {
        CWaitCursor wait;
        const DWORD begin = GetTickCount();
        // The wait is bounded. If the worker does not report CALIB_ABORTED in time, the window is
        // restored all the same.
        while (GetTickCount() - begin < DWORD(kAbortWaitMs)) {
            Wait();
            if (m_pCat->CcdGetAutoGuideCalibResult(&m_Record, 1) &&
                m_Record.CalibResult == CGuideCalibration::CALIB_ABORTED)
                break;
        }
    }
    m_pView->SetProgressMsg("");
    m_pView->SetStartButtonText(kButtonStart);
    m_pView->UpdateControls();
}

// Only the window and the flag are reset; the worker is not called.
void CRelayCalibRun::OnCameraLost()
{
    m_pView->SetStartButtonText(kButtonStart);
    m_bCalibrating = FALSE;
    m_pView->UpdateControls();
}

void CRelayCalibRun::Poll()
{
    // The message boxes opened from OnCalibEnd run a message loop of their own, so another Poll
    // can arrive before this one has returned.
    if (!m_bCalibrating || m_bPolling) return;
    Guard polling(m_bPolling);
    if (!m_pCat->CcdGetAutoGuideCalibResult(&m_Record, 1)) return;
    if (m_Record.CalibState == 1) {
        const int steps = m_Record.CalibResult;
        const int step = m_Record.CameraDirection;  // the moves done while the calibration runs
        m_pView->SetProgressVal(step * 10);
        CString text;
        // After 3 of 12 steps this shows 25%. A step count of 0 is kept from MulDiv, which would
        // return -1 for it.
        text.Format(kRunningPercent, steps > 0 ? MulDiv(step, 100, steps) : 0);
        m_pView->SetProgressMsg(text);
    }
    // The low bit reports a press since the previous query, so a short tap between two polls is
    // noticed. Esc is looked at before state 2, so it discards even a result that has just come
    // in.
    if (GetAsyncKeyState(VK_ESCAPE) & 1) {
        CWaitCursor wait;
        m_pCat->CcdAutoGuideCalibAbort(1);
        m_pCat->CcdAutoGuideCalibEnd(1);
        m_bCalibrating = FALSE;
        m_pView->EndProgress();
        m_pView->UpdateControls();
        return;
    }
    if (m_Record.CalibState == 2) OnCalibEnd(m_Record);
}

void CRelayCalibRun::Failed(int sound, UINT message)
{
    // A sound of 0 means none, as for result 8, the aborted run.
    if (sound) GuidePlaySound(m_pCat, sound);
    AfxMessageBox(message);
}

void CRelayCalibRun::OnCalibEnd(const CCcdAutoGuide& record)
{
    m_Record = record;
    m_pView->SetStartButtonText(kButtonStart);
    // The flag is cleared and the run ended before any message box opens, so a Poll delivered by
    // the box's message loop does nothing.
    m_bCalibrating = FALSE;
    m_pCat->CcdAutoGuideCalibEnd(1);
    m_pView->EndProgress();
    struct Outcome {
        int result, sound;
        UINT message;
    };
    // Results with their own sound and text. A code not listed, such as 6, falls through to the
    // general message that shows its number.
    static const Outcome failures[] = {
        {1, GUIDE_SOUND_STAR_TOO_MOVE, IDS_GUIDEDLG_RA_TOO_FAR},
        {2, GUIDE_SOUND_STAR_TOO_MOVE, IDS_GUIDEDLG_DEC_TOO_FAR},
        {3, GUIDE_SOUND_STAR_CANT_MOVE, IDS_GUIDEDLG_RA_TOO_SHORT},
        {4, GUIDE_SOUND_STAR_CANT_MOVE, IDS_GUIDEDLG_DEC_TOO_SHORT},
        {5, GUIDE_SOUND_CORRECTION_OVER, IDS_GUIDEDLG_RELAY_TOO_LONG},
        {7, GUIDE_SOUND_TOO_BACKLASH, IDS_GUIDEDLG_BACKLASH_TOO_LONG},
        {8, 0, IDS_GUIDEDLG_CALIB_ABORTED},
    };
    const int result = m_Record.CalibResult;
    if (result != CGuideCalibration::CALIB_OK) {
        for (const Outcome& o : failures)
            if (o.result == result) {
                Failed(o.sound, o.message);
                m_pView->UpdateControls();
                return;
            }
        // Any other code (the worker's negative backlash among them) is a failure too; the data stay.
        GuidePlaySound(m_pCat, GUIDE_SOUND_CALIB_FAIL);
        CString text;
        text.Format(GuideDlgString(IDS_GUIDEDLG_CALIB_CODE), result);
        AfxMessageBox(text);
        m_pView->UpdateControls();
        return;
    }
    GuidePlaySound(m_pCat, GUIDE_SOUND_CALIB_SUCCESS);
    if (m_pCat->GetShowMsgBox()) AfxMessageBox(IDS_GUIDEDLG_CALIB_DONE);
    // The data are taken once the success box is closed, and before the registry is written, so
    // that the new values are stored. The null pointers are the out-parameters, which only reading
    // fills.
    m_pData->TakeCalibration(m_Record);
    m_pData->UpdateCalibRegistry(TRUE, nullptr, nullptr, nullptr);
    m_pView->ShowCalibrationResult();
    m_pView->UpdateControls();
}

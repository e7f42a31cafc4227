// Batch and sequence runs: the shots of a batch one after another through the exposure job, after an
// optional goto, a plate-solved correction of the pointing, cooling and a timed start; a sequence runs its
// batches in order. Both run on the controller's worker, one step per call, and never block: waiting for
// the telescope, the wheel, guiding or the start time is done by returning and being called again.
#include "Cat.h"

#include <cstdlib>

#include "CcdCtrl.h"
#include "FwClock.h"
#include "MsgBox.h"
#include "ObsctlStrings.h"
#include "Sync.h"
#include "VelImage.h"

namespace {

// CatBatchStep.
enum : int {
    BATCH_START = 0,          // sound, goto, cooling
    BATCH_LOAD_SHOT = 1,      // the current shot and its filter
    BATCH_WAIT_SCOPE = 2,     // telescope, goto settle time, wheel, guiding
    BATCH_MATCH_PREPARE = 3,  // the plate-solving test frame
    BATCH_MATCH_EXPOSE = 4,   // expose it and start solving
    BATCH_MATCH_SOLVED = 5,   // sync and go to the target again
    BATCH_WAIT_REGOTO = 6,    // telescope and settle time after the second goto
    BATCH_WAIT_START = 7,     // the batch's start time
    BATCH_EXPOSE = 8,         // the shot
};

}  // namespace

// One call of the batch job: what it read under the lock on entry, and the step it moves.
struct CCat::BatchCall {
    int mode = CAT_MODE_IDLE;
    CCatBatch batch;
    int step = BATCH_START;
    int abort = 0;    // the batch abort flag on entry
    int camera = 0;   // the camera of the batch's first shot
};

// ---- starting, aborting, queries ----

void CCat::CcdBatch(CCatBatch* batch)
{
    if (!batch) return;
    Lock();
    if (m_nCatMode == CAT_MODE_IDLE && batch->GetSize() > 0) {
        m_nCatMode = CAT_MODE_BATCH;
        m_nBatchStep = BATCH_START;
        m_BatchRun = *batch;
        m_BatchRun.ResetCount();
        m_bBatchReentry = 0;
        m_bExposeAbort = 0;
        m_bExposeAbortReadOut = 0;
        m_bBatchAbort = 0;
    }
    UnLock();
}

void CCat::CcdAbortBatch(int readOut)
{
    Lock();
    m_bExposeAbort = 1;
    m_bBatchAbort = 1;
    m_bExposeAbortReadOut = readOut;
    UnLock();
}

int CCat::CcdGetCurrentBatch()
{
    Lock();
    const int current = m_BatchRun.GetCurrentNo();
    UnLock();
    return current;
}

void CCat::CcdSequence(CCatSequence* sequence)
{
    if (!sequence) return;
    Lock();
    if (m_nCatMode == CAT_MODE_IDLE && sequence->GetSize() > 0) {
        m_nCatMode = CAT_MODE_SEQUENCE;
        m_nSequenceStep = 0;
        m_Sequence = *sequence;
        m_nSequenceNo = 0;
        m_bSequenceReentry = 0;
        m_bExposeAbort = 0;
        m_bExposeAbortReadOut = 0;
        m_bSequenceAbort = 0;
        m_bBatchAbort = 0;
    }
    UnLock();
}

void CCat::CcdAbortSequence(int readOut)
{
    Lock();
    m_bExposeAbortReadOut = readOut;
    m_bExposeAbort = 1;
    m_bSequenceAbort = 1;
    m_bBatchAbort = 1;
    UnLock();
}

int CCat::CcdGetCurrentSequence()
{
    Lock();
    const int current = m_nSequenceNo;
    UnLock();
    return current;
}

LONGLONG CCat::CcdGetFileSize(CCatShot* shot)
{
    if (!shot) return 0;
    int height = 0, width = 0;
    CcdGetPixelNum(shot->m_nCamera, &height, &width);
    return shot->GetFileSize(width, height);
}

LONGLONG CCat::CcdGetFileSize(CCatBatch* batch)
{
    if (!batch) return 0;
    LONGLONG total = 0;
    for (CCatShot& shot : batch->m_Shots) total += CcdGetFileSize(&shot);
    return total;
}

LONGLONG CCat::CcdGetFileSize(CCatSequence* sequence)
{
    if (!sequence) return 0;
    LONGLONG total = 0;
    for (CCatBatch& batch : sequence->m_Batches) total += CcdGetFileSize(&batch);
    return total;
}

// ---- the batch job ----

int CCat::CcdBatchCmd()
{
    BatchCall call;
    Lock();
    call.mode = m_nCatMode;
    if ((call.mode != CAT_MODE_BATCH && call.mode != CAT_MODE_SEQUENCE) || m_BatchRun.GetSize() == 0 ||
        m_bBatchReentry) {
        UnLock();
        return 0;
    }
    call.batch = m_BatchRun;
    call.step = m_nBatchStep;
    call.abort = m_bBatchAbort;
    m_bBatchReentry = 1;
    UnLock();
    call.camera = call.batch.m_Shots.front().m_nCamera;

    int goOn = 1;
    for (BatchNext next = BatchNext::Go; next == BatchNext::Go;) {
        switch (call.step) {
        case BATCH_START: next = BatchStepStart(call); break;
        case BATCH_LOAD_SHOT: next = BatchStepLoadShot(call); break;
        case BATCH_WAIT_SCOPE: next = BatchStepWaitScope(call); break;
        case BATCH_MATCH_PREPARE: next = BatchStepMatchPrepare(call); break;
        case BATCH_MATCH_EXPOSE: next = BatchStepMatchExpose(call); break;
        case BATCH_MATCH_SOLVED: next = BatchStepMatchSolved(call); break;
        case BATCH_WAIT_REGOTO: next = BatchStepWaitRegoto(call); break;
        case BATCH_WAIT_START: next = BatchStepWaitStart(call); break;
        case BATCH_EXPOSE: next = BatchStepExpose(call); break;
        default: next = BatchNext::End; break;
        }
        if (next == BatchNext::End) goOn = 0;
    }

    Lock();
    m_bBatchReentry = 0;
    UnLock();
    if (call.abort) {
        if (ImageMatchingIsBusy()) ImageMatchingStop();
        Lock();
        m_bBatchAbort = 0;
        UnLock();
        goOn = 0;
    }
    Lock();
    m_BatchRun = call.batch;
    m_nBatchStep = call.step;
    UnLock();

    if (!goOn) {
        BatchClearMsg();
        ShowProgressEnd("");
        if (call.mode == CAT_MODE_BATCH && !call.abort) m_Sound.Play(SOUND_BATCH_DONE, 0, 0);
    }
    return goOn;
}

void CCat::BatchShowMsg(const CString& text)
{
    // The worker passes here on every call while it waits; the status bar needs the text once.
    if (text == m_strBatchMsg) return;
    m_strBatchMsg = text;
    ShowProgressMsg(text);
}

void CCat::BatchClearMsg()
{
    // A run stopped while it waited (for the mount, say) leaves no word of that wait behind.
    if (m_strBatchMsg.IsEmpty()) return;
    m_strBatchMsg.Empty();
    ShowProgressMsg("");
}

CCat::BatchNext CCat::BatchStepStart(BatchCall& call)
{
    m_strBatchMsg.Empty();
    if (call.mode == CAT_MODE_BATCH) m_Sound.Play(SOUND_BATCH_START, 0, 0);
    if (call.batch.m_bGoto) {
        m_dBusySeen = 0.0;
        if (!TelLook(call.batch.m_dGotoRa, call.batch.m_dGotoDec, call.batch.m_strGotoObject, 0)) {
            BatchGotoFailed();
            return BatchNext::End;
        }
        BatchShowMsg(ObsctlString(IDS_CAT_GOTO_RUNNING));
    }
    m_dGotoJd = GetNowJd();
    if (call.batch.m_bCooling) {
        CCcdCooling request;
        request.m_bControl = 1;
        request.m_dTargetTemp = call.batch.m_dCoolingTemp;
        request.m_dSwitchTemp = call.batch.m_dCoolingTemp - 1.0;
        // Held across the request (it is only queued) so that a disconnect cannot delete the control.
        Lock();
        if (call.camera == 0 || call.camera == 1) {
            if (CCcdCtrl* control = m_pCcdCtrl[call.camera]) control->Cooling(1, &request, 1, nullptr);
        }
        UnLock();
    }
    call.step = BATCH_LOAD_SHOT;
    return BatchNext::Go;
}

CCat::BatchNext CCat::BatchStepLoadShot(BatchCall& call)
{
    const CCatShot shot = call.batch.GetCurrentExposureInfo();
    Lock();
    m_nExposeStep = 0;
    m_ExposeShot.Init();
    m_ExposeShot = shot;
    m_nExposeCount = 1;
    if (m_pDarkImage) m_pDarkImage->Empty();
    UnLock();

    const int camera = shot.m_nCamera;
    CCcdFturret wheel;
    CcdGetFturretInfo(&wheel, camera);
    const int filter = shot.m_Exposure.m_nFilterNo;
    if (CcdIsFilterInstalled(camera) && filter != 0 && !wheel.m_Filters.empty()) {
        if (filter != wheel.m_nSlot) CcdSetFilterDirect(filter, camera);
        m_bBatchSetFilter = 1;
    } else {
        m_bBatchSetFilter = 0;
    }
    call.step = BATCH_WAIT_SCOPE;
    return BatchNext::Go;
}

CCat::BatchNext CCat::BatchStepWaitScope(BatchCall& call)
{
    if (call.batch.m_bGoto) {
        if (TelIsBusy()) {
            // The settle time counts from the last report of a moving telescope.
            m_dGotoJd = GetNowJd();
            m_dBusySeen = 1.0;
            BatchShowMsg(ObsctlString(IDS_CAT_GOTO_RUNNING));
            return BatchNext::Stay;
        }
        if (GetNowJd() - m_dGotoJd < m_dGotoWaitDay) {
            if (m_dBusySeen != 0.0) BatchShowMsg(ObsctlString(IDS_CAT_GOTO_SETTLING));
            return BatchNext::Stay;
        }
    }
    const CCatShot shot = call.batch.GetCurrentExposureInfo();
    if (CcdIsFilterMoving(shot.m_nCamera)) return BatchNext::Stay;

    const int first = call.batch.GetCurrentNo() == 0;
    Lock();
    const int guiding = !first && m_pCcdCtrlActive && m_pCcdCtrlActive->IsInAutoGuideMode();
    const std::int64_t now = AfxTickCount64();
    m_nWaitTick = guiding ? now + static_cast<std::int64_t>(m_dAutoGuideSteadySec * 1000.0) : now;
    UnLock();
    if (guiding) ShowProgressInit(1, "", static_cast<int>(m_dAutoGuideSteadySec * 10.0), 1, nullptr);

    call.step = first && call.batch.m_bAutoMatching ? BATCH_MATCH_PREPARE : BATCH_WAIT_START;
    return BatchNext::Go;
}

CCat::BatchNext CCat::BatchStepMatchPrepare(BatchCall& call)
{
    const CCatShot test = GetAutoImgMatchCatShot();
    Lock();
    m_nExposeStep = 0;
    m_ExposeShot = test;
    UnLock();
    call.step = BATCH_MATCH_EXPOSE;
    return BatchNext::Go;
}

CCat::BatchNext CCat::BatchStepMatchExpose(BatchCall& call)
{
    if (CcdExposeCmd()) return BatchNext::Stay;
    // An abort ends the test frame in the exposure job; there is nothing to solve then.
    if (call.abort) return BatchNext::End;

    double raHours = 0.0, decDeg = 0.0;
    TelGetPos(&raHours, &decDeg);
    double widthDeg = 0.0, heightDeg = 0.0;
    CcdGetChipAngle(call.camera, &widthDeg, &heightDeg);

    OnAutoMatchFrameRead(m_pAutoMatchImage);
    ImageMatchingSetParentWnd(m_pOwner);
    ImageMatchingSetImage(m_pAutoMatchImage);
    ImageMatchingSetCenterPos(raHours, decDeg);
    ImageMatchingSetAngle(widthDeg, heightDeg);
    ImageMatchingCalc(1);  // the solver takes its own copy of the image now
    ShowProgressInit(1, "", 100, 0, nullptr);
    Sleep(500);
    call.step = BATCH_MATCH_SOLVED;
    return BatchNext::Stay;
}

CCat::BatchNext CCat::BatchStepMatchSolved(BatchCall& call)
{
    if (ImageMatchingIsBusy()) return BatchNext::Stay;
    ShowProgressEnd("");
    const CCatShot shot = call.batch.GetCurrentExposureInfo();
    Lock();
    m_nExposeStep = 0;
    m_ExposeShot = shot;
    // The test frame's dark belongs to the test frame's exposure, not to the shot's.
    if (m_pDarkImage) m_pDarkImage->Empty();
    UnLock();

    if (!ImageMatchingIsSuccess()) {
        m_Sound.Play(SOUND_MATCHING_FAIL, 1, 0);
        call.step = BATCH_WAIT_START;
        return BatchNext::Go;
    }
    m_Sound.Play(SOUND_MATCHING_SUCCESS, 1, 0);
    double raHours = 0.0, decDeg = 0.0;
    ImageMatchingGetPos(&raHours, &decDeg);
    TelSync(raHours, decDeg, 0);
    Sleep(300);
    if (!TelLook(call.batch.m_dGotoRa, call.batch.m_dGotoDec, call.batch.m_strGotoObject, 0)) {
        BatchGotoFailed();
        return BatchNext::End;
    }
    Sleep(300);
    m_nClockTick = AfxTickCount64() + static_cast<std::int64_t>(GetGotoWaitSec()) * 1000;
    call.step = BATCH_WAIT_REGOTO;
    return BatchNext::Stay;
}

CCat::BatchNext CCat::BatchStepWaitRegoto(BatchCall& call)
{
    if (TelIsBusy()) {
        m_nClockTick = AfxTickCount64() + static_cast<std::int64_t>(GetGotoWaitSec()) * 1000;
        return BatchNext::Stay;
    }
    if (AfxTickCount64() < m_nClockTick) return BatchNext::Stay;
    call.step = BATCH_WAIT_START;
    return BatchNext::Go;
}

CCat::BatchNext CCat::BatchStepWaitStart(BatchCall& call)
{
    if (call.batch.m_bStartTime && !call.batch.OnStartTime()) {
        BatchShowMsg(ObsctlString(IDS_CAT_START_TIME_WAIT));
        return BatchNext::Stay;
    }
    call.step = BATCH_EXPOSE;
    return BatchNext::Go;
}

CCat::BatchNext CCat::BatchStepExpose(BatchCall& call)
{
    if (call.abort) {
        // A shot being exposed still goes through the exposure job's abort: the camera is stopped (or
        // its frame read out and delivered), and guiding resumes.
        Lock();
        const int exposing = m_nExposeStep == 4;
        UnLock();
        if (exposing) CcdExposeCmd();
        return BatchNext::End;
    }
    if (CcdExposeCmd()) return BatchNext::Stay;
    if (call.batch.Next()) {
        m_strBatchMsg.Empty();
        call.step = BATCH_LOAD_SHOT;
        return BatchNext::Stay;
    }
    return BatchNext::End;
}

void CCat::BatchGotoFailed()
{
    // The batch cannot run at its target; a batch left at night must not end without a word.
    ShowProgressEnd("");
    MessageBox(m_hOwner, ObsctlString(IDS_CAT_GOTO_FAILED).GetString(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// ---- the sequence job ----

int CCat::CcdSequenceCmd()
{
    Lock();
    if (m_nCatMode != CAT_MODE_SEQUENCE || m_bSequenceReentry) {
        UnLock();
        return 0;
    }
    m_bSequenceReentry = 1;
    const int step = m_nSequenceStep;
    UnLock();

    int goOn = 1;
    if (step == 0) {
        Lock();
        m_BatchRun = m_Sequence.GetAt(m_nSequenceNo);
        m_nBatchStep = BATCH_START;
        m_BatchRun.ResetCount();
        m_bBatchReentry = 0;
        // An abort of the batch before this one may have found no exposure to stop.
        m_bExposeAbort = 0;
        m_bExposeAbortReadOut = 0;
        m_nSequenceStep = 1;
        UnLock();
    } else if (!CcdBatchCmd()) {
        Lock();
        ++m_nSequenceNo;
        if (m_nSequenceNo < m_Sequence.GetSize()) {
            m_BatchRun = m_Sequence.GetAt(m_nSequenceNo);
            m_nSequenceStep = 0;
        } else {
            goOn = 0;
        }
        UnLock();
    }

    Lock();
    m_bSequenceReentry = 0;
    const int aborted = m_bSequenceAbort;
    if (aborted) {
        m_bSequenceAbort = 0;
        goOn = 0;
    }
    UnLock();
    if (!goOn) {
        if (aborted && ImageMatchingIsBusy()) ImageMatchingStop();
        BatchClearMsg();
        ShowProgressEnd("");
        if (!aborted) m_Sound.Play(SOUND_SCHEDULE_DONE, 0, 0);
    }
    return goOn;
}

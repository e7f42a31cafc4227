// The camera worker's requests and queries, made on the callers' threads.
#include <algorithm>

#include "CcdCtrl.h"
#include "CcdCtrlLock.h"
#include "FwClock.h"
#include "FwTrace.h"
#include "VelImage.h"

// Action 0 copies the stored record out, action 1 checks and stores a new one, and the others are
// queued for the worker. For those the result is SetCmd()'s answer, not the outcome of the
// exposure. A null event keeps the one given before.
int CCcdCtrl::Exposure(int action, CCcdExposure* rec, int main, CEvent* done)
{
    const int chip = main ? 0 : 1;
    if (done) {
        CCcdWorkerLock lock(this);
        m_pExposureEvent = done;
    }
    if (action == 0) {
        if (!rec) return 0;
        CCcdWorkerLock lock(this);
        *rec = m_Exposure[chip];
        return 1;
    }
    if (action == 1) {
        if (!rec) return 0;
        CCcdCamera camera;
        // Refreshes the binning list from the device first, so the check below fits the connected
        // camera.
        Camera(0, &camera, main);
        const int colorMode = rec->m_nColorMode;
        // The entries are square, so unequal binnings such as 2 by 1 match nothing and are
        // refused. The colour mode must match as well: binning 2 can be on offer in one mode and
        // not in the other.
        const bool offered = std::any_of(camera.m_Binning.begin(), camera.m_Binning.end(), [&](const CCcdBinning& b) {
            return b.m_nColorMode == colorMode && b.m_nBinning == rec->m_nBinningX && b.m_nBinning == rec->m_nBinningY;
        });
        if (!offered) return 0;
        CCcdWorkerLock lock(this);
        m_Exposure[chip] = *rec;
        return 1;
    }
    return SetCmd(CcdMakeWord(CCD_CMD_EXPOSURE, action, main));
}

int CCcdCtrl::Image(int action, CCcdImage* rec, int main, CEvent* started)
{
    const int chip = main ? 0 : 1;
    {
        CCcdWorkerLock lock(this);
        // Copies the buffer pointer too, not the pixels. The caller keeps owning the buffer and
        // must leave it in place until the transfer has ended.
        if (rec) m_Image[chip] = *rec;
        if (started) m_pImageEvent = started;
    }
    if (action == IMAGE_GEOMETRY) {
        // The geometry is answered at once on the caller's thread. It works on a local copy
        // because DoImage() takes the worker lock itself, and the stored record is updated
        // afterwards.
        CCcdDeviceLock device(m_csDevice);
        CCcdImage local;
        {
            CCcdWorkerLock lock(this);
            local = m_Image[chip];
        }
        const int result = DoImage(IMAGE_GEOMETRY, &local, main, 1);
        CCcdWorkerLock lock(this);
        m_Image[chip] = local;
        if (rec) *rec = local;
        return result;
    }
    return SetCmd(CcdMakeWord(CCD_CMD_IMAGE, action, main));
}

// Runs on the caller's thread under the device lock instead of going through the queue, so it
// waits while the device is in use. Actions other than 0, 1 and 2 are refused.
int CCcdCtrl::Camera(int action, CCcdCamera* rec, int main)
{
    const int chip = main ? 0 : 1;
    if (!rec || action < 0 || action > 2) return 0;
    CCcdDeviceLock device(m_csDevice);
    CCcdCamera local;
    {
        CCcdWorkerLock lock(this);
        // Actions 1 and 2 take a single flag from the caller; the rest of the stored description
        // stays as it was.
        if (action == 1) m_Camera[chip].m_bFilterWheel = rec->m_bFilterWheel;
        if (action == 2) m_Camera[chip].m_bAO = rec->m_bAO;
        local = m_Camera[chip];
    }
    const int result = DoCamera(action, &local, main);
    CCcdWorkerLock lock(this);
    m_Camera[chip] = local;
    // Filled even if the query failed, in which case the caller gets the description stored last.
    if (action == 0) *rec = local;
    return result;
}

int CCcdCtrl::Cooling(int action, CCcdCooling* rec, int main, CEvent* done)
{
    {
        // One cooler serves both chips of an SBIG camera with a guide chip.
        CCcdDeviceLock device(m_csDevice);
        CCcdWorkerLock lock(this);
        // Sends a guide chip request to the main chip's records, where DoCooling() and
        // RampCooling() expect the shared cooler.
        if (m_nVender == VENDOR_SBIG && m_pCcd && m_pCcd->HasGuideChip()) main = 1;
    }
    const int chip = main ? 0 : 1;
    {
        CCcdWorkerLock lock(this);
        if (done) m_pCoolingEvent = done;
        if (action == 0) {
            if (!rec) return 0;
            *rec = m_CoolingStatus[chip];
            return 1;
        }
        if (rec) {
            const double measured = m_CoolingStatus[chip].m_dCcdTemp;
            // The ramp starts at the measured or the switch temperature, whichever is lower, but
            // never below the target. With target -20 and switch 0, a chip at 20 degrees starts at
            // 0 and one at -5 starts at -5. This must be set before the command is queued, because
            // DoCooling() sends it to the device.
            m_dRampSetPoint[chip] = std::max(rec->m_dTargetTemp, std::min(measured, rec->m_dSwitchTemp));
            m_CoolingRequest[chip] = *rec;
        }
    }
    return SetCmd(CcdMakeWord(CCD_CMD_COOLING, action, main));
}

int CCcdCtrl::Fturret(int action, CCcdFturret* rec, int main)
{
    switch (action) {
    case FTURRET_MODEL: {
        if (!rec) return 0;
        CCcdDeviceLock device(m_csDevice);
        if (!m_pCcd) return 0;
        int model = 0;
        const int result = m_pCcd->GetFilterWheelModel(model);
        // The model number travels in the slot field of the record.
        rec->m_nSlot = model;
        return result;
    }
    case FTURRET_STORE: {
        if (!rec) return 0;
        // Storing and copying touch only the record; the wheel does not move until a word is
        // queued.
        CCcdWorkerLock lock(this);
        m_Fturret = *rec;
        return 1;
    }
    case FTURRET_COPY: {
        if (!rec) return 0;
        CCcdWorkerLock lock(this);
        *rec = m_Fturret;
        return 1;
    }
    default:
        // A null record queues the word with the one stored before.
        if (rec) {
            CCcdWorkerLock lock(this);
            m_Fturret = *rec;
        }
        return SetCmd(CcdMakeWord(CCD_CMD_FTURRET, action, main));
    }
}

// Hands out the last stored status without asking the device.
int CCcdCtrl::Status(int /*action*/, CCcdStatus* rec, int main)
{
    if (!rec) return 0;
    CCcdWorkerLock lock(this);
    *rec = m_Status[main ? 0 : 1];
    return 1;
}

int CCcdCtrl::AOTest(int action, CCcdAOTest* rec, int /*main*/)
{
    if (rec) {
        CCcdWorkerLock lock(this);
        m_AOTest = *rec;
    }
    // Only the low byte carries the action, and the word names no chip.
    return SetCmd(static_cast<unsigned short>(CCD_CMD_AOTEST | (action & 0xFF)));
}

// Moves the tilt directly on the caller's thread, without the queue and without changing the
// stored test record.
int CCcdCtrl::AOTest(int x, int y)
{
    CCcdDeviceLock device(m_csDevice);
    return m_pCcd ? m_pCcd->AOTipTilt(x, y) : 0;
}

// The first cases are answered at once from the record or the device; the rest become words for
// the worker. Where both locks are needed, the device lock comes first.
int CCcdCtrl::AutoGuide(int action, CCcdAutoGuide* rec, CVelImage* image, CVelImage* image2, CCriticalSection* lock,
                        HWND window)
{
    switch (action) {
    case AG_STAR_INFO: {
        if (!rec) return 0;
        CCcdWorkerLock worker(this);
        // Only the state is copied; the other fields of the caller's record keep their values.
        rec->GuideState = m_AutoGuide.GuideState;
        return 1;
    }
    case AG_CALIB_RESULT:
    case AG_RESULT: {
        if (!rec) return 0;
        CCcdWorkerLock worker(this);
        *rec = m_AutoGuide;
        return 1;
    }
    case AG_DETECT_STAR: {
        CCcdDeviceLock device(m_csDevice);
        // The worker lock stays held during the call because the device writes straight into the
        // shared record.
        CCcdWorkerLock worker(this);
        if (!m_pCcd) return 0;
        CCcdAutoGuide& g = m_AutoGuide;
        const int result = m_pCcd->GetGuideStar(g.GuideState, g.GuideResult, g.CoordX, g.CoordY, g.CountPercent,
                                                g.Count, image);
        if (rec) *rec = g;
        return result;
    }
    case AG_SET_INFO: {
        if (!rec) return 0;
        CCcdDeviceLock device(m_csDevice);
        CCcdWorkerLock worker(this);
        // The settings are kept even when there is no camera to take them, though the result is
        // then 0.
        m_AutoGuide = *rec;
        return m_pCcd ? m_pCcd->SetAutoGuideSettings(m_AutoGuide) : 0;
    }
    case AG_GET_INFO: {
        CCcdDeviceLock device(m_csDevice);
        CCcdWorkerLock worker(this);
        const int result = m_pCcd ? m_pCcd->GetAutoGuideSettings(m_AutoGuide) : 0;
        // On failure the caller's record stays unchanged.
        if (result && rec) *rec = m_AutoGuide;
        return result;
    }
    case AG_CALIB_ABORT: {
        CCcdWorkerLock worker(this);
        // Set directly rather than queued, so a calibration that is already running can see it.
        m_bCalibAbort = 1;
        return 1;
    }
    case AG_COPY_DARK: {
        CCcdWorkerLock worker(this);
        // Nothing to copy from or to counts as success.
        if (!image2 || !m_pDarkImage) return 1;
        try {
            m_pDarkImage->CopyImage(*image2);
        } catch (...) {
            return 0;  // no memory for the copy: the dark stays as it was
        }
        return 1;
    }
    default: {
        const auto word = static_cast<unsigned short>(CCD_CMD_SUBCHIP | CCD_CMD_AUTOGUIDE | (action & 0xFF));
        CCcdWorkerLock worker(this);
        // A refused word hands nothing over: the one-shot frame or calibration that refused it keeps the
        // record, images and frame lock it runs with (it reads them without the worker lock).
        if (!CanServe(word)) return SetCmd(word);
        // A null argument leaves the earlier image, window or record in force. The images are kept
        // as pointers, so they must outlive the guiding that uses them.
        if (image) m_pGuideImage = image;
        if (image2) m_pGuideImage2 = image2;
        if (window) m_hPictureWnd = window;
        if (rec) m_AutoGuide = *rec;
        // The guide start always sets the frame lock; any other request that brings one hands it over
        // too, so a one-shot frame drawn into the guide window's image before guiding ever started is
        // written under the lock the window reads it with.
        if (action == AG_START || lock) m_pGuideLock = lock;
        // A calibration request forgets an abort left from before it; an abort asked for after it, even
        // before the worker takes the request up, still counts.
        if (action == AG_CALIB_START || action == AG_AO_CALIB_START) m_bCalibAbort = 0;
        // Queued while the worker lock is still held, so no other caller can replace the values
        // between handing them over and the request.
        return SetCmd(word);
    }
    }
}

// ---- queries ----

int CCcdCtrl::IsInExposure(CCcdStatus* out, int main)
{
    // IsConnected() takes the device lock, so it has to come before the worker lock.
    if (!out || !IsConnected()) return 0;
    const int chip = main ? 0 : 1;
    CCcdWorkerLock lock(this);
    *out = m_Status[chip];
    TRACE("CCcdCtrl::IsInExposure(): byStatus = %d\n", static_cast<int>(out->m_byStatus));
    // Only an exposure that was started and has not been reported finished is running; the state byte
    // alone reads 0 both right after a start and after the exposure ended.
    if (!m_bExposing[chip] || m_bExposureOver[chip]) return 0;
    switch (out->m_byStatus) {
    case CCD_EXP_STARTED:
    // Just after the start the whole exposure time is reported as remaining.
    case CCD_EXP_STARTED2: out->m_dRemain = m_Exposure[chip].m_dExpTime; return 1;
    case CCD_EXP_EXPOSING: return 1;
    case CCD_EXP_OVER: out->m_dRemain = 0.0; return 1;
    case CCD_EXP_DONE:
    case CCD_EXP_DONE2:
        // The first query that sees the end closes the exposure. Later ones stop at the flag test
        // above until EXPOSURE_START clears the flag, while this caller still receives the final
        // state in its copy.
        m_Status[chip].m_byStatus = 0;
        m_bExposureOver[chip] = 1;
        return 0;
    default: return 0;
    }
}

int CCcdCtrl::IsInGetImage(int& done, int& total)
{
    // Only the progress counters are read, which the transfer publishes as it goes; the worker lock
    // keeps the camera object alive meanwhile.
    CCcdWorkerLock lock(this);
    if (!m_pCcd) return 0;
    done = m_pCcd->GetReadDone();
    total = m_pCcd->GetReadTotal();
    return m_bInGetImage;
}

int CCcdCtrl::IsConnected()
{
    // Waits for any device operation in progress, so callers can be held up by a long one.
    CCcdDeviceLock device(m_csDevice);
    return m_pCcd && m_pCcd->IsOpen() ? 1 : 0;
}

int CCcdCtrl::GetExposureTimeRange(double* min, double* max, int main)
{
    if (!min || !max) return 0;
    CCcdDeviceLock device(m_csDevice);
    return m_pCcd ? m_pCcd->GetExposureTimeRange(*min, *max, main) : 0;
}

int CCcdCtrl::IsGuiding()
{
    CCcdWorkerLock lock(this);
    // The worker's own flag, which is 0 while an exposure word has guiding paused; IsInAutoGuide()
    // asks the device instead.
    return m_bGuiding;
}

CRelayGuideLoop::Status CCcdCtrl::GetRelayLoopStatus()
{
    CCcdWorkerLock lock(this);
    // Returned by value, so the caller keeps a snapshot that later guide cycles do not change.
    return m_RelayLoop.GetStatus();
}

CAOGuideLoop::Status CCcdCtrl::GetAOLoopStatus()
{
    CCcdWorkerLock lock(this);
    return m_AOLoop.GetStatus();
}

CGuideCalibration::Status CCcdCtrl::GetCalibrationStatus()
{
    CCcdWorkerLock lock(this);
    return m_Calibration.GetStatus();
}

int CCcdCtrl::IsInAutoGuideMode()
{
    CCcdWorkerLock lock(this);
    return m_bAutoGuideMode;
}

int CCcdCtrl::IsInFturretMove()
{
    if (!IsConnected()) return 0;
    CCcdWorkerLock lock(this);
    return m_bFturretMove;
}

std::int64_t CCcdCtrl::QueueHeldUntil()
{
    CCcdWorkerLock lock(this);
    if (m_Queue.empty()) return 0;
    const std::int64_t now = AfxTickCount64();
    // A transfer has no known end, so the answer is at least the present time. At 10000 with a
    // hold until 12000 it is 12000; with a hold until 9000 it is 10000 during a transfer and 0
    // otherwise.
    if (m_bInGetImage) return std::max(now, m_nHoldUntil);
    return now < m_nHoldUntil ? m_nHoldUntil : 0;
}

int CCcdCtrl::IsInAutoGuide()
{
    CCcdDeviceLock device(m_csDevice);
    return m_pCcd && m_pCcd->IsOpen() && m_pCcd->IsTracking() ? 1 : 0;
}

// Keeps the caller's pointer, so the integer must stay valid until another is set. Codes other
// than these two are ignored.
void CCcdCtrl::SetAGFlag(int* target, int code)
{
    CCcdWorkerLock lock(this);
    if (code == AG_START) m_pGuideStatus = target;
    else if (code == AG_ONE_SHOT_STAR) m_pOneShotStatus = target;
}

void CCcdCtrl::SetAGInterval(double seconds)
{
    CCcdWorkerLock lock(this);
    // Seconds become whole milliseconds with the rest cut off: 2.5 gives 2500.
    m_dwGuidePeriod = static_cast<DWORD>(seconds * 1000.0);
}

int CCcdCtrl::Relay(double raPlus, double raMinus, double decPlus, double decMinus)
{
    // The relays are driven on the caller's thread and bypass the queue.
    CCcdDeviceLock device(m_csDevice);
    return m_pCcd ? m_pCcd->ActivateRelay(raPlus, raMinus, decPlus, decMinus) : 0;
}

// Blocks the calling thread in slices of at most 10 ms: 0.025 seconds sleeps for about 10, 10 and
// 5. The end is fixed at the start, so slices that run long do not add up. Zero or a negative time
// returns at once.
void CCcdCtrl::WaitTimeLoop(double seconds)
{
    const std::int64_t end = AfxTickCount64() + static_cast<std::int64_t>(seconds * 1000.0);
    for (std::int64_t now = AfxTickCount64(); now < end; now = AfxTickCount64())
        Sleep(static_cast<DWORD>(std::min<std::int64_t>(end - now, 10)));
}

// Exposure and image transfer words of the camera worker. Called with the device lock held.
#include "CcdCtrl.h"
#include "CcdCtrlLock.h"
#include "FwClock.h"
#include "FwTrace.h"

namespace {

const char* const kTextTransferPause = "転送中につき中断";  // paused during an image transfer
const char* const kTextRunning = "稼動中";

// Zero or reversed sides count as empty; DoImage() reads an empty rectangle as a request for the
// full frame.
bool IsEmptyRect(const CRect& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// Each word first pauses guiding if it runs, then drives the device, and updates the shared flags
// under the worker lock in short steps. The lock is not held over the device calls, so queries
// from other threads can still get through. Unknown words succeed without effect.
int CCcdCtrl::DoExposure(int sub, CCcdExposure* exposure, int main)
{
    if (!m_pCcd || !m_pCcd->IsOpen() || !exposure) return 0;
    const int chip = main ? 0 : 1;
    switch (sub) {
    case EXPOSURE_START: {
        int guiding = 0;
        {
            CCcdWorkerLock lock(this);
            guiding = m_bGuiding;
        }
        if (guiding) {
            const int ok = m_pCcd->SuspendGuiding(1);
            CCcdWorkerLock lock(this);
            // A failed pause ends the start before any camera setting is changed, and guiding is
            // marked as off.
            if (!ok) {
                m_bGuiding = 0;
                return 0;
            }
            TRACE("CCcdCtrl::DoExposure(): EXPOSURE_START: AG suspend\n");
            m_bGuiding = 0;
            // Guiding comes back at different moments: for a dark frame it waits for
            // EXPOSURE_RESUME_AG, for other frames it resumes further down, as soon as the
            // exposure runs.
            const bool dark = exposure->m_nFrameType == CCD_FRAME_DARK;
            m_bResumeAfterImage = dark ? 1 : 0;
            m_bResumeAfterStart = dark ? 0 : 1;
        }
        int binning[2] = {exposure->m_nBinningX, exposure->m_nBinningY};
        // In colour mode the chip is exposed unbinned. The binning in the record keeps its value,
        // since DoImage() still needs it to scale the rectangle.
        if (exposure->m_nColorMode == 1) binning[0] = binning[1] = 1;
        // A camera that crops on read gets no sub array here; DoImage() passes it the rectangle as
        // the read window instead.
        if (!m_pCcd->IsNilInterface() && !m_pCcd->CropOnRead(main)) {
            if (!m_pCcd->SetSubArray(exposure->m_rcImage, main)) return 0;
        }
        if (!m_pCcd->SetReadoutMode(binning, exposure->m_byCenterRead, main)) return 0;
        if (!m_pCcd->SetExposureTime(exposure->m_dExpTime, main)) return 0;
        {
            CCcdWorkerLock lock(this);
            // The state is set before the device starts, so a query made in between finds the full
            // time. Clearing m_bExposureOver matters most: left at 1 by the previous exposure, it
            // would make IsInExposure() report nothing running.
            m_Status[chip].m_byStatus = 0;
            m_Status[chip].m_dRemain = exposure->m_dExpTime;
            m_Status[chip].m_dValue2 = 0.0;
            m_bExposing[chip] = 1;
            m_bExposureOver[chip] = 0;
        }
        m_pCcd->SetFrameKind(exposure->m_nFrameType, main);
        // The flag was raised ahead of the start, so a refused start has to lower it again. The
        // settings above fail before that point and have nothing to undo.
        if (!m_pCcd->StartExposure(exposure->m_nFrameType == CCD_FRAME_DARK ? 1 : 0, main, 0)) {
            CCcdWorkerLock lock(this);
            m_bExposing[chip] = 0;
            return 0;
        }
        exposure->m_tmStart = CTime::GetCurrentTime();
        // Begins as the full time; EXPOSURE_STOP subtracts what was left. A 60 second exposure
        // stopped with 45 seconds remaining ends up as 15.
        exposure->m_dActualExpTime = exposure->m_dExpTime;
        m_pCcd->GetTemperature(exposure->m_dTempStart, 1);
        int resume = 0;
        {
            CCcdWorkerLock lock(this);
            resume = m_bResumeAfterStart;
        }
        if (resume) {
            const int ok = m_pCcd->ResumeGuiding(1);
            CCcdWorkerLock lock(this);
            if (!ok) {
                m_bGuiding = 0;
                m_bResumeAfterStart = 0;
                return 0;
            }
            TRACE("CCcdCtrl::DoExposure(): EXPOSURE_START: AG resume\n");
            m_bGuiding = 1;
            m_bResumeAfterStart = 0;
        }
        CCcdWorkerLock lock(this);
        // Reached only on success; the failures above return 0 without setting the event.
        return SetEventAndForget(m_pExposureEvent);
    }
    case EXPOSURE_STOP: {
        int guiding = 0;
        {
            CCcdWorkerLock lock(this);
            guiding = m_bGuiding;
        }
        if (guiding) {
            const int ok = m_pCcd->SuspendGuiding(1);
            CCcdWorkerLock lock(this);
            m_bGuiding = 0;
            if (!ok) return 0;
            TRACE("CCcdCtrl::DoExposure(): EXPOSURE_STOP: AG suspend\n");
            // Remembers the pause, so that EXPOSURE_ABORT_RESUME_AG, or the next start, takes
            // guiding up again.
            m_bResumeAfterStart = 1;
        }
        BYTE state = 0;
        double remaining = 0.0;
        // The remaining time has to be read before the abort, while the exposure still runs,
        // because the actual exposure time is worked out from it.
        if (!m_pCcd->GetExposureStatus(state, remaining, main) || !m_pCcd->AbortExposure(main)) {
            CCcdWorkerLock lock(this);
            m_bExposing[chip] = 0;
            return 0;
        }
        exposure->m_dActualExpTime -= remaining;
        m_pCcd->GetTemperature(exposure->m_dTempEnd, 1);
        CCcdWorkerLock lock(this);
        m_bExposing[chip] = 0;
        return SetEventAndForget(m_pExposureEvent);
    }
    case EXPOSURE_END: {
        int guiding = 0;
        {
            CCcdWorkerLock lock(this);
            guiding = m_bGuiding;
            // The flags change in the same locked step as the test, before the device is told to
            // pause, so IsGuiding() already reads 0 while SuspendGuiding() runs.
            if (guiding) {
                TRACE("CCcdCtrl::DoExposure(): EXPOSURE_END: AG suspend\n");
                m_bGuiding = 0;
                m_bResumeAfterStart = 1;
            }
        }
        if (guiding) {
            if (!m_pCcd->SuspendGuiding(1)) return 0;
            m_GuideProgress.Message(kTextTransferPause);
        }
        if (!m_pCcd->EndExposure(main)) {
            CCcdWorkerLock lock(this);
            m_bExposing[chip] = 0;
            return 0;
        }
        m_pCcd->GetTemperature(exposure->m_dTempEnd, 1);
        CCcdWorkerLock lock(this);
        // The flag drops before the event is set, so a thread woken by it finds the exposure
        // closed.
        m_bExposing[chip] = 0;
        return SetEventAndForget(m_pExposureEvent);
    }
    case EXPOSURE_RESUME_AG:
    case EXPOSURE_ABORT_RESUME_AG: {
        // The two words differ only in how the device is wound up, after a normal end or after an
        // abort; the resuming below is shared.
        if (sub == EXPOSURE_RESUME_AG) {
            if (!m_pCcd->FinishExposure(1)) return 0;
        } else {
            m_pCcd->AfterAbort();
        }
        {
            CCcdWorkerLock lock(this);
            // Neither flag set means that no pause is waiting to be undone, so the guide state is
            // left as it is.
            if (!m_bResumeAfterStart && !m_bResumeAfterImage) return 1;
        }
        const int ok = m_pCcd->ResumeGuiding(1);
        {
            CCcdWorkerLock lock(this);
            if (!ok) {
                m_bGuiding = 0;
                m_bResumeAfterStart = m_bResumeAfterImage = 0;
                return 0;
            }
            // Both flags go down together, so one pause is answered by one resume.
            m_bResumeAfterStart = m_bResumeAfterImage = 0;
            m_nAOGuideState = 7;
            m_bGuiding = 1;
            // The cycle timing restarts from now, since a tick worked out before the pause no
            // longer fits.
            m_dwNextCycleTick = GetTickCount();
        }
        m_GuideProgress.Message(kTextRunning);
        return 1;
    }
    default: return 1;
    }
}

// Works out the geometry for every word and then, for the reading words, transfers the frame. The
// rectangle, binning and colour mode in the record are results: whatever the caller put there is
// overwritten.
int CCcdCtrl::DoImage(int sub, CCcdImage* image, int main, int signal)
{
    if (!m_pCcd || !m_pCcd->IsOpen() || !image) return 0;
    const int chip = main ? 0 : 1;
    int size[2] = {0, 0};
    m_pCcd->GetImageSize(size, main);

    int colorMode = 0, binX = 1, binY = 1;
    CRect source;
    BYTE center = 0;
    const int tracking = !main ? m_pCcd->IsTracking() : 0;
    {
        CCcdWorkerLock lock(this);
        // The guide chip follows the guide settings while it guides or tracks, and its own
        // exposure record otherwise. The main chip uses its exposure record in both cases.
        if (!main && (m_bAutoGuideMode || tracking)) {
            colorMode = m_AutoGuide.ColorMode;
            source = m_AutoGuide.ReadRect;
            binX = m_AutoGuide.BinningX;
            binY = m_AutoGuide.BinningY;
        } else {
            colorMode = m_Exposure[chip].m_nColorMode;
            source = m_Exposure[chip].m_rcImage;
            binX = m_Exposure[chip].m_nBinningX;
            binY = m_Exposure[chip].m_nBinningY;
        }
        center = m_Exposure[chip].m_byCenterRead;
    }
    const int effX = colorMode == 1 ? 1 : binX;
    const int effY = colorMode == 1 ? 1 : binY;
    if (effX < 1 || effY < 1) return 0;  // no binning set: no geometry
    image->m_nBinningX = effX;
    image->m_nBinningY = effY;
    image->m_nColorMode = colorMode;
    // The division drops an odd rest: a chip of 1501 by 1000 pixels at binning 2 gives a frame of
    // 750 by 500.
    const CRect full(0, 0, size[0] / effX, size[1] / effY);
    switch (center) {
    case 0:
        if (IsEmptyRect(source)) {
            image->m_rcImage = full;
        } else {
            image->m_rcImage = source;
            // The colour frame is read unbinned while the source rectangle counts binned pixels,
            // so it is scaled up: 10 to 110 at binning 2 becomes 20 to 220.
            if (colorMode == 1) {
                image->m_rcImage.left *= binX;
                image->m_rcImage.right *= binX;
                image->m_rcImage.top *= binY;
                image->m_rcImage.bottom *= binY;
            }
        }
        break;
    case 1:
    case 2:
    case 3:
    case 4: {
        // Codes 1 to 4 give squares of 256, 512, 1024 and 2048 pixels, placed at the origin.
        const int side = 256 << (center - 1);
        image->m_rcImage = CRect(0, 0, side, side);
        break;
    }
    default: image->m_rcImage = full; break;
    }
    // The geometry word stops here and needs no buffer.
    if (sub == IMAGE_GEOMETRY) return 1;

    const CRect rect = image->m_rcImage;
    // If the camera does not crop on read, the sub array was set when the exposure started, so its
    // data begins at the origin: (100,50,300,250) becomes (0,0,200,200).
    const CRect window = m_pCcd->CropOnRead(main) ? rect : CRect(0, 0, rect.Width(), rect.Height());
    const CRect area = (center >= 1 && center <= 4) ? rect : full;

    if (sub == IMAGE_READ) {
        if (!main) {
            CCcdWorkerLock lock(this);
            // A guide chip read that meets a running transfer succeeds at once and leaves the
            // buffer unfilled.
            if (m_bInGetImage) return 1;
        } else {
            int guiding = 0;
            {
                CCcdWorkerLock lock(this);
                guiding = m_bGuiding;
            }
            if (guiding) {
                if (!m_pCcd->SuspendGuiding(1)) return 0;
                m_GuideProgress.Message(kTextTransferPause);
                CCcdWorkerLock lock(this);
                // m_bGuiding stays 1 here, unlike in DoExposure(): guiding is only held up for the
                // transfer, and this flag tells the code after the read to resume it.
                m_bSuspendForTransfer = 1;
            }
        }
        {
            CCcdWorkerLock lock(this);
            m_bInGetImage = 1;
            if (!image->m_pBuffer) {
                m_bSuspendForTransfer = 0;
                m_bInGetImage = 0;
                return 0;
            }
            // Set before the read, so it announces the start of the transfer, not its end.
            if (signal) SetEventAndForget(m_pImageEvent);
        }
        // Runs without the worker lock, so IsInGetImage() can follow the progress counters
        // meanwhile.
        if (!m_pCcd->ReadImageArea(area, window, image->m_pBuffer, main)) {
            CCcdWorkerLock lock(this);
            m_bSuspendForTransfer = 0;
            m_bInGetImage = 0;
            return 0;
        }
        m_pCcd->EndReadout(main);
        int suspended = 0;
        {
            CCcdWorkerLock lock(this);
            suspended = main && m_bSuspendForTransfer;
        }
        if (suspended) {
            BYTE state = 0, result = 0;
            double x = 0, y = 0;
            int percent = 0;
            int ok = m_pCcd->GetGuideStatus(state, x, y, percent, result);
            // Guiding is resumed only from state 3. Another state still counts as success, and the
            // status read is stored either way.
            if (ok && state == 3) ok = m_pCcd->ResumeGuiding(1);
            CCcdWorkerLock lock(this);
            m_AutoGuide.GuideState = state;
            m_AutoGuide.CoordX = x;
            m_AutoGuide.CoordY = y;
            m_AutoGuide.CountPercent = percent;
            m_AutoGuide.GuideResult = result;
            m_bSuspendForTransfer = 0;
            if (!ok) {
                m_bInGetImage = 0;
                return 0;
            }
            m_dwNextCycleTick = GetTickCount();
        }
        if (suspended) m_GuideProgress.Message(kTextRunning);
        CCcdWorkerLock lock(this);
        m_bInGetImage = 0;
        return 1;
    }
    if (sub == IMAGE_READ_TRACKING) {
        {
            CCcdWorkerLock lock(this);
            // The test and the setting of the flag share one lock, so two tracking reads cannot
            // both begin.
            if (m_bInGetImage) return 1;
            m_bInGetImage = 1;
            if (!image->m_pBuffer) {
                m_bSuspendForTransfer = 0;
                m_bInGetImage = 0;
                return 0;
            }
            if (signal) SetEventAndForget(m_pImageEvent);
        }
        const int result = m_pCcd->ReadTrackingImageArea(full, rect, image->m_pBuffer);
        CCcdWorkerLock lock(this);
        m_bInGetImage = 0;
        if (!result) m_bSuspendForTransfer = 0;
        return result;
    }
    return 1;
}

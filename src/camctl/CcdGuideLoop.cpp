// The relay guide loop of the camera worker: one phase of a guide cycle per idle pass. The camera work is
// the worker's; each guide frame's star goes to the loop's machine (CRelayGuideLoop), whose verdict the
// worker carries out (relay pulses, the record, the guide log), as the AO loop does with its own.
//
// Locks: a step holds the device lock and the worker lock (in that order) for its whole length and takes
// the frame lock inside them only while it touches the guide images.
#include <algorithm>
#include <cmath>

#include "Bitran.h"
#include "BitranParam.h"
#include "CcdCtrl.h"
#include "CcdCtrlLock.h"
#include "FwClock.h"
#include "PseudoStar.h"
#include "VelImage.h"

namespace {

const char* const kTextDark = "ﾀﾞｰｸ撮像中...";
const char* const kTextAdjust = "ｶﾞｲﾄﾞ星位置調整中...";
const char* const kTextGuideStar = "ｶﾞｲﾄﾞ星撮像中...";
const char* const kTextGuideRetry = "ｶﾞｲﾄﾞ星撮像中(ﾘﾄﾗｲ%d回目)...";
const char* const kTextTransfer = "転送中...";
const char* const kTextMaking = "ｶﾞｲﾄﾞ星画像作成中...";

// Status integer values of the guiding dialog.
constexpr int kStatusDone = 1;
constexpr int kStatusWaiting = 0;
constexpr int kStatusRetry = -3;
// Guiding ended because the camera (not the star) failed. Outside -3..1, so the dialog pauses guiding.
constexpr int kStatusCameraFailed = -4;

constexpr BYTE kResultGood = CGuideLoopBase::RESULT_GOOD, kResultLost = CGuideLoopBase::RESULT_LOST,
               kResultOverLimit = CGuideLoopBase::RESULT_OVER_LIMIT, kResultRetry = CGuideLoopBase::RESULT_RETRY;


WORD Word(double v) { return static_cast<WORD>(std::clamp(v, 0.0, 65535.0)); }

}  // namespace

// ---- helpers ----

void CCcdCtrl::WriteGuideStatus(int value)
{
    // Under the guide lock the window reads and clears the word with: no value is lost in between.
    CCcdFrameLock frame(m_pGuideLock);
    if (m_pGuideStatus) *m_pGuideStatus = value;
}

// Returns 1 when a factor applies. The slot is reported either way, and the factor falls back to
// 1.0, so callers can multiply by it without testing the result. Slots count from 1, hence the
// index current - 1.
int CCcdCtrl::FilterFactorApplies(double* factor, int* slot)
{
    // Factors apply when the wheel record lists the filters and the current slot is one of them.
    const int current = m_Fturret.m_nSlot;
    if (slot) *slot = current;
    const bool applies = current >= 1 && current <= static_cast<int>(m_Fturret.m_Filters.size());
    if (factor) *factor = applies ? m_Fturret.m_Filters[static_cast<size_t>(current - 1)].m_dExpFactor : 1.0;
    return applies ? 1 : 0;
}

// Brightness at a fractional position, blended from the four pixels around it. At (10.25, 20.5) fx
// is 0.25 and fy 0.5, so the pixels weigh 0.375 and 0.125 in row 20 and the same in row 21.
double CCcdCtrl::LevelAt(const CVelImage& image, double gx, double gy)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w < 2 || h < 2) return w > 0 && h > 0 ? image.GetPixelGrayRaw(0, 0, 0) : 0.0;
    // A centroid at or beyond the last column or row (or none at all) is read at that column or row, so
    // the sampling never leaves the frame.
    int ix = static_cast<int>(gx), iy = static_cast<int>(gy);
    // With w = 100, gx = 99.4 becomes 99 and ix 98: fx is then 1, which gives column 99 the full
    // weight while ix + 1 stays inside the frame.
    if (!(gx < w - 1)) {
        gx = w - 1;
        ix = w - 2;
    }
    if (!(gy < h - 1)) {
        gy = h - 1;
        iy = h - 2;
    }
    // gx is tested as well as ix because the cast truncates toward zero: -0.5 gives ix 0, and fx
    // would be negative.
    if (gx < 0 || ix < 0) gx = ix = 0;
    if (gy < 0 || iy < 0) gy = iy = 0;
    if (gx == std::floor(gx) && gy == std::floor(gy))
        return image.GetPixelGrayRaw(static_cast<int>(gx), static_cast<int>(gy), 0);
    const double fx = gx - ix, fy = gy - iy;
    const double a = image.GetPixelGrayRaw(ix, iy, 0), b = image.GetPixelGrayRaw(ix + 1, iy, 0);
    const double c = image.GetPixelGrayRaw(ix, iy + 1, 0), d = image.GetPixelGrayRaw(ix + 1, iy + 1, 0);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

// Takes a position in sensor coordinates and returns the box relative to ReadRect, the way pixels
// are addressed in the guide frame. With addHalf the centre is rounded, not truncated: 100.7 gives
// 101 instead of 100. Outside AO mode each call also restarts the lateness clock, so call it once
// per measurement.
CRect CCcdCtrl::SearchBox(double x, double y, int addHalf)
{
    const CCcdAutoGuide& g = m_AutoGuide;
    const int cx = static_cast<int>(x + addHalf * 0.5), cy = static_cast<int>(y + addHalf * 0.5);
    int half = 0;
    if (g.AOMode) {
        half = g.ReadRect.Width() / 2;
    } else {
        const DWORD now = GetTickCount();
        // The unsigned tick difference stays right when GetTickCount wraps.
        const double elapsed = (now - m_dwLastCentroidTick) / 1000.0;
        m_dwLastCentroidTick = now;
        // A late cycle widens the box with the time the star had to drift.
        const double late = g.Interval > 0.0 ? std::max(1.0, elapsed / g.Interval) : 1.0;
        // With Range 10 and Interval 2 s, a call 3 s after the last gives late = 1.5 and a half
        // width of 15. An early call never shrinks the box below Range. The cap keeps the cast
        // within int.
        half = static_cast<int>(std::min(g.Range * late, 1e6));
    }
    CRect box(cx - half, cy - half, cx + half, cy + half);
    box.OffsetRect(-g.ReadRect.left, -g.ReadRect.top);
    return box;
}

// Works in image coordinates throughout and takes the frame lock itself. A result of 0 leaves
// position and level at 0.
int CCcdCtrl::MeasureStar(CVelImage* image, CRect box, double& gx, double& gy, double& level)
{
    CCcdFrameLock frame(m_pGuideLock);
    gx = gy = 0.0;
    level = 0.0;
    if (!image || image->IsEmpty()) return 0;
    const int found = image->GetCenterOfGravity(gx, gy, &box);
    if (!found || !std::isfinite(gx) || !std::isfinite(gy)) {
        gx = gy = 0.0;
        if (!found) return 0;
    }
    level = LevelAt(*image, gx, gy);
    return 1;
}

// ---- measuring ----

CGuideStar CCcdCtrl::MeasureGuideStar(CVelImage* image, int addHalf)
{
    CCcdAutoGuide& g = m_AutoGuide;
    CGuideStar star;
    double gx = 0, gy = 0, level = 0;
    star.found = MeasureStar(image, SearchBox(g.CoordX, g.CoordY, addHalf), gx, gy, level);
    // Adding the ReadRect origin undoes the offset SearchBox applied. When no star was found this
    // is merely the corner of ReadRect, so star.found has to be checked before the position is
    // used.
    star.x = gx + g.ReadRect.left;
    star.y = gy + g.ReadRect.top;
    star.level = level;
    star.tick = GetTickCount();
    return star;
}

// Carries out what the loop's machine decided, in an order that matters: the relay pulse comes
// before the position, reference and result are stored, so a refused pulse returns -1 with those
// still at their old values. A refused tilt is no failure; the record just keeps the last tilt
// that was accepted.
int CCcdCtrl::ApplyVerdict(const CGuideVerdict& v, bool guideBytes)
{
    CCcdAutoGuide& g = m_AutoGuide;

    if (v.hasLevel) g.Count = v.level;
    if (v.tilt && m_pCcd->AOTipTilt(v.tiltX, v.tiltY)) {
        g.TiltX = v.tiltX;
        g.TiltY = v.tiltY;
    }
    if (!v.log.IsEmpty()) m_GuideLog.Write(v.log);
    if (v.pulse && !m_pCcd->ActivateRelay(v.raPlus, v.raMinus, v.decPlus, v.decMinus))
        return -1;  // the camera failed, not the star
    if (v.hasPosition) {
        g.CoordX = v.x;
        g.CoordY = v.y;
        g.CountPercent = v.countPercent;
    }
    if (v.referenced) {
        g.RefX = v.x;
        g.RefY = v.y;
    }
    // Later searches and measurements use this rectangle as their origin, so it changes only after
    // the current star has been converted with the old one.
    if (v.narrowed) g.ReadRect = v.readRect;
    g.GuideResult = v.result;
    if (guideBytes) {
        m_pCcd->SetGuideByteB(v.result);
        m_pCcd->SetGuideByteA(1);
    }
    return 1;
}

// Fetches the result of guiding done by the camera. It reports offsets, which become positions by
// adding the reference: an offset of 1.5 with RefX 200 gives 201.5. The frame is read only in
// state 3; if that read fails the return is 0, although the other outputs are already filled.
int CCcdCtrl::GetTrackResult(BYTE* guideState, double* x, double* y, int* countPercent, BYTE* guideResult,
                             CVelImage* image)
{
    double ox = 0, oy = 0;
    m_pCcd->GetGuideStatus(*guideState, ox, oy, *countPercent, *guideResult);
    *x = ox + m_AutoGuide.RefX;
    *y = oy + m_AutoGuide.RefY;
    if (image && *guideState == 3) {
        CCcdFrameLock frame(m_pGuideLock);
        image->Empty();
        CBitranParam param;
        if (Read(image, &param, m_pCat, nullptr, kTextMaking, 0) != 0) return 0;
        CBitran::Conversion(image, &param, nullptr, nullptr);
    }
    return 1;
}

// ---- the loop ----

int CCcdCtrl::RunGuideStep(int& busy, int (CCcdCtrl::*step)())
{
    {
        CCcdWorkerLock lock(this);
        if (!m_pCcd || !m_pGuideImage) return 0;
        // A pass that finds a step still running counts as success and does nothing. The flag is
        // set under the worker lock, which is then released so that the device lock can be taken
        // first.
        if (busy) return 1;
        busy = 1;
    }
    int ok = 1;
    {
        CCcdDeviceLock device(m_csDevice);
        CCcdWorkerLock lock(this);
        ok = (this->*step)();
    }
    // Called after both locks are released, because FailGuiding takes them itself. busy is still
    // set, so no other pass can start a step while guiding is being stopped.
    if (!ok) FailGuiding();
    CCcdWorkerLock lock(this);
    busy = 0;
    return ok;
}

int CCcdCtrl::AutoGuideCmd() { return RunGuideStep(m_bAGBusy, &CCcdCtrl::StepRelayLoop); }

// Returns 1 when a cycle may start, 0 to try again on a later pass and -1 when the camera cannot
// report its guide state.
int CCcdCtrl::GuideCycleReady()
{
    // A main exposure with less than a guide exposure to go is left to finish first.
    if (m_bExposing[0]) {
        BYTE state = 0;
        double remaining = 0;
        m_pCcd->GetExposureStatus(state, remaining, 1);
        if (remaining < m_AutoGuide.ExpTime) {
            WriteGuideStatus(kStatusWaiting);
            return 0;
        }
    }
    double x = 0, y = 0;
    int percent = 0;
    BYTE result = 0;
    if (!m_pCcd->GetGuideStatus(m_AutoGuide.GuideState, x, y, percent, result)) return -1;
    if (m_AutoGuide.GuideState != 1) {
        WriteGuideStatus(kStatusWaiting);
        return 0;
    }
    return 1;
}

// Stops guiding and tells the dialog why. If the camera answers, its state and result replace
// those in the record; otherwise the record's own result decides the status.
void CCcdCtrl::FailGuiding()
{
    {
        CCcdDeviceLock device(m_csDevice);
        CCcdWorkerLock lock(this);
        CCcdAutoGuide camera;
        if (m_pCcd && m_pCcd->GetAutoGuideSettings(camera)) {
            m_AutoGuide.GuideState = camera.GuideState;
            m_AutoGuide.GuideResult = camera.GuideResult;
        }
    }
    DoAutoGuide(AG_PAUSE, nullptr, nullptr, nullptr);
    CCcdWorkerLock lock(this);
    switch (m_AutoGuide.GuideResult) {
    case kResultLost: WriteGuideStatus(-1); break;
    case kResultOverLimit: WriteGuideStatus(-2); break;
    // Needs its own case: the good result is 0, and negated it would read as kStatusWaiting.
    case kResultGood: WriteGuideStatus(kStatusCameraFailed); break;
    default: WriteGuideStatus(-static_cast<int>(m_AutoGuide.GuideResult)); break;
    }
}

// State machine of one guide cycle. States 0 to 2 wait for the due time and suspend guiding, 3 to
// 5 prepare, expose and read a frame, 6 measures it and 7 resumes guiding. A continue enters the
// next state in the same pass, return 1 keeps the state for the next pass and return 0 makes
// RunGuideStep call FailGuiding. A Bitran camera goes from 2 straight to 7; SBIG takes the whole
// path.
int CCcdCtrl::StepRelayLoop()
{
    CCcdAutoGuide& g = m_AutoGuide;
    const int vendor = m_nVender;
    // A camera failure inside a step leaves GuideResult 0, which FailGuiding reports as such.
    auto cameraFailed = [&] {
        g.GuideResult = kResultGood;
        return 0;
    };
    for (;;) {
        switch (m_nGuideLoopState) {
        case 0: {
            const DWORD now = GetTickCount();
            // The signed difference survives the tick wrap: with 5 due and now at 0xFFFFFFF6 it is
            // -15, so the loop still waits.
            if (static_cast<int>(now - m_dwNextCycleTick) < 0) return 1;
            // A retry belongs to the cycle already begun: it sets no new due time, does not
            // suspend guiding again and bypasses the Refill in state 2, which would otherwise
            // renew the retries without end.
            if (vendor == VENDOR_SBIG && m_RelayLoop.Retrying(g.Retry)) {
                m_nGuideLoopState = 3;
                continue;
            }
            g.GuideResult = 0;
            // The period runs from the start of a cycle, not its end. A cycle longer than the
            // period is followed by the next one at once.
            m_dwNextCycleTick = now + m_dwGuidePeriod;
            if (m_bUsePseudoStar && m_pPseudoStar) m_pPseudoStar->Reload();
            m_nGuideLoopState = 1;
            continue;
        }
        case 1: {
            const int ready = GuideCycleReady();
            if (ready < 0) return cameraFailed();
            if (!ready) return 1;
            if (!m_pCcd->SuspendGuiding(0)) return cameraFailed();
            m_nGuideLoopState = 2;
            continue;
        }
        case 2: {
            double x = 0, y = 0;
            int percent = 0;
            BYTE state = 0, result = 0;
            if (!m_pCcd->GetGuideStatus(state, x, y, percent, result)) return cameraFailed();
            if (result) {
                g.GuideResult = result;
                // Hands the result to the camera before stopping, as FailGuiding reads these
                // settings back to choose the status.
                m_pCcd->SetAutoGuideSettings(g);
                return 0;
            }
            if (state != 3) return 1;
            if (vendor == VENDOR_BITRAN) {
                const int ok = GetTrackResult(&g.GuideState, &g.CoordX, &g.CoordY, &g.CountPercent, &g.GuideResult,
                                              m_pGuideImage);
                m_GuideLog.Printf("%f, %f, %f\n", g.CoordX, g.CoordY, g.CountPercent * 65536.0);
                m_nGuideLoopState = 7;
                return ok ? 1 : cameraFailed();
            }
            if (vendor != VENDOR_SBIG) return cameraFailed();
            g.GuideState = state;
            g.GuideResult = result;
            m_RelayLoop.Refill(g.Retry);
            m_nGuideLoopState = 3;
            continue;
        }
        case 3: {
            g.GuideState = 0;
            g.GuideResult = 0;
            int slot = 0;
            // Another filter can bring another exposure factor, and a dark taken with the old
            // exposure length would no longer match.
            if (FilterFactorApplies(nullptr, &slot) && slot != m_nLastFilterSlot) g.NeedDark = 1;
            m_nLastFilterSlot = slot;
            m_nGuideLoopState = 4;
            continue;
        }
        case 4: {
            // With NeedDark set, states 4 to 6 run twice: first into the dark image, then, once
            // state 6 has cleared the flag, into the light image.
            CVelImage* target = g.NeedDark ? m_pDarkImage : m_pLightImage;
            g.DarkFrame = g.NeedDark ? 1 : 0;
            if (!m_pCcd->SetAutoGuideSettings(g) || !target) return cameraFailed();
            double factor = 1.0;
            FilterFactorApplies(&factor, nullptr);
            m_dExpFactor = factor;
            // An ExpTime of 2 s with factor 1.5 gives 3 s. This length drives the progress display
            // and the timeout in state 5, while StartTracking gets time and factor separately.
            m_dEffectiveExp = factor * g.ExpTime;
            if (g.DarkFrame) m_strProgress = kTextDark;
            else if (m_RelayLoop.Acquiring()) m_strProgress = kTextAdjust;
            else if (!m_RelayLoop.Retrying(g.Retry)) m_strProgress = kTextGuideStar;
            else m_strProgress.Format(kTextGuideRetry, g.Retry - m_RelayLoop.RetriesLeft());
            m_GuideProgress.Start(1, m_strProgress, static_cast<int>(m_dEffectiveExp * 1000.0));
            if (!m_pCcd->StartTracking(static_cast<BYTE>(g.BinningX), g.BinningY, g.ExpTime, factor,
                                       static_cast<BYTE>(g.Threshold), g.DarkFrame, g.NeedDark, 0))
                return cameraFailed();
            m_dwExpStartTick = GetTickCount();
            m_nGuideLoopState = 5;
            continue;
        }
        case 5: {
            BYTE state = 0;
            m_pCcd->GetTrackResult(state);
            g.GuideState = state;
            const DWORD elapsed = GetTickCount() - m_dwExpStartTick;
            m_GuideProgress.Value(static_cast<int>(elapsed));
            const bool complete = state == 2;
            if (!complete && elapsed / 1000.0 < m_dEffectiveExp + kExposureGraceSec) return 1;
            m_pCcd->EndTracking();
            m_GuideProgress.End(nullptr);
            m_GuideProgress.Message(kTextTransfer);
            // Any value but 0 means no frame; this one stands when the exposure timed out and Read
            // is not called.
            int read = 4;
            {
                CCcdFrameLock frame(m_pGuideLock);
                CVelImage* target = g.NeedDark ? m_pDarkImage : m_pLightImage;
                // Emptied first, so a failed read cannot leave the previous frame to be taken for
                // a new one.
                target->Empty();
                // A frame the camera never finished is not read: it would be measured as a star field.
                CBitranParam param;
                if (complete) read = Read(target, &param, m_pCat, nullptr, kTextMaking, 0);
                m_pCcd->FinishTracking();
                if (read == 0 && vendor == VENDOR_BITRAN) CBitran::Conversion(target, &param, nullptr, nullptr);
                m_GuideProgress.Message("");
                // Stars are drawn into light frames only; in a dark they would be subtracted from
                // the frames that follow.
                if (read == 0 && m_bUsePseudoStar && m_pPseudoStar && !g.NeedDark) m_pPseudoStar->Render(target);
            }
            if (read != 0) {
                // No frame this attempt: the loop retries like a measurement that failed, or gives up.
                CGuideStar none;
                none.framed = 0;
                const CGuideVerdict v = m_RelayLoop.Feed(none, g, m_RelayDirection);
                g.GuideResult = v.result;
                m_nGuideLoopState = 7;
                if (v.next == CGuideVerdict::STOP) return 0;
                // Due at once, so the retry starts as soon as state 7 has resumed guiding and
                // returned to state 0.
                m_dwNextCycleTick = GetTickCount();
                return 1;
            }
            m_nGuideLoopState = 6;
            continue;
        }
        case 6: {
            if (g.NeedDark) {
                g.GuideState = g.GuideResult = 0;
                g.DarkFrame = g.NeedDark = 0;
                m_nGuideLoopState = 4;
                return 1;
            }
            {
                CCcdFrameLock frame(m_pGuideLock);
                // The dark is kept from cycle to cycle, so its size is compared before it is
                // subtracted; after a change of frame size it is left out.
                if (vendor == VENDOR_SBIG && m_pDarkImage && !m_pDarkImage->IsEmpty() &&
                    m_pDarkImage->GetWidth() == m_pLightImage->GetWidth() &&
                    m_pDarkImage->GetHeight() == m_pLightImage->GetHeight())
                    m_pLightImage->DarkClbrtn(m_pDarkImage, 0);
                DoAutoLevel(m_pLightImage, nullptr);
                m_pGuideImage->CopyImage(*m_pLightImage);
            }
            m_nGuideLoopState = 7;
            // Noted before Feed, which may end the acquisition; the code below must treat this
            // frame as what it was when taken.
            const bool acquiring = m_RelayLoop.Acquiring() != 0;
            const CGuideStar star = MeasureGuideStar(m_pLightImage, acquiring ? 0 : 1);
            m_pCcd->SetGuideByteA(1);
            const CGuideVerdict v = m_RelayLoop.Feed(star, g, m_RelayDirection);
            if (ApplyVerdict(v, true) < 0) return cameraFailed();
            if (v.next == CGuideVerdict::RETRY) {
                m_dwNextCycleTick = GetTickCount();
                return 1;
            }
            if (acquiring) {
                if (v.next == CGuideVerdict::STOP) return 0;
                m_pCcd->SetGuideArea(Word(g.CoordX), Word(g.CoordY), Word(g.RefX), Word(g.RefY),
                                     static_cast<WORD>(g.CountPercent), 0, 0, 0, 0);
                m_GuideProgress.Message("");
                return 1;
            }
            m_pCcd->SetGuideAreaShort(Word(g.CoordX), Word(g.CoordY), static_cast<WORD>(g.CountPercent), 0, 0);
            // A frame that gave no measurement returns 0 here and so ends guiding.
            return v.measured;
        }
        case 7: {
            if (!m_pCcd->ResumeGuiding(0)) return cameraFailed();
            m_pCcd->SetGuideByteB(0);
            m_nGuideLoopState = 0;
            // The machine gets the cycle's result here, and state 0 then asks it through Retrying
            // whether to repeat the exposure or begin a new cycle.
            m_RelayLoop.EndCycle(g.GuideResult, g.Retry);
            WriteGuideStatus(g.GuideResult == kResultRetry ? kStatusRetry : kStatusDone);
            return 1;
        }
        default: m_nGuideLoopState = 0; return 1;
        }
    }
}

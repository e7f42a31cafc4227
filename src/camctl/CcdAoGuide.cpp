// AO guiding and AO calibration of the camera worker: the AO loop's camera phases (one or a few steps per
// idle pass) feeding each guide frame to the loop's machine (CAOGuideLoop), the read of the small guide
// box, the guide picture, and the calibration of the four tilt directions. Worker thread; a pass holds the device and the worker lock, the frame lock only while it
// changes the guide images or the picture.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "AOGuidePicture.h"
#include "CcdCtrl.h"
#include "CcdCtrlLock.h"
#include "CcdFrame.h"
#include "Dc.h"
#include "FwClock.h"
#include "ImgFilterMisc.h"
#include "MemoryDIB.h"
#include "PseudoStar.h"
#include "VelImage.h"
#include "Wnd.h"

namespace {

const char* const kTextAoMaking = "ｶﾞｲﾄﾞ星画像作成中...";
// Half the side, in pixels, of the box around the brightest pixel in which the acquisition frame's
// centroid is taken.
constexpr int kAcquireHalfBox = 10;
// The CalibResult of a calibration stopped through m_bCalibAbort.
constexpr BYTE kCalibAborted = 8;

// Guards the dark subtraction. A missing or empty image counts as a mismatch, so callers may pass
// a dark that was never taken.
bool SameSize(const CVelImage* a, const CVelImage* b)
{
    return a && b && !a->IsEmpty() && !b->IsEmpty() && a->GetWidth() == b->GetWidth() &&
           a->GetHeight() == b->GetHeight();
}

}  // namespace

// ---- the guide box read ----

int CCcdCtrl::ReadAO(CImage* image, CCat*)
{
    // Returns 0 on success and 4 when there is no image or no geometry; failures of the
    // preparation and the transfer pass their own codes on. The image is marked as read only after
    // the transfer succeeded.
    if (!image) return 4;
    CCcdImage transfer;
    transfer.m_nBinningX = transfer.m_nBinningY = 1;
    if (!DoImage(IMAGE_GEOMETRY, &transfer, 0, 0)) return 4;
    if (const int result = CCcdFrame::Prepare(image, transfer, 1, nullptr, nullptr)) return result;
    if (const int result = ReadCCDAO(image, &transfer)) return result;
    CCcdFrame::MarkRead(image, 1, 0);
    return 0;
}

// The AO step already holds the device lock.
int CCcdCtrl::ReadCCDAO(CImage* image, CCcdImage* transfer)
{
    return ReadWords(image, transfer, IMAGE_READ_TRACKING, 0, false);
}

// ---- the picture ----

int CCcdCtrl::MakeAOBitmap(int width, int height)
{
    // The painting thread uses the same bitmap, so it is created and resized under the frame lock.
    CCcdFrameLock frame(m_pGuideLock);
    if (!m_pAODib) m_pAODib = new CMemoryDIB();
    return m_pAODib->Create(nullptr, width, height);
}

// Turns the guide image into grey values between its two display levels. The lock has a block of
// its own, so it is released before the window is told to paint and take the same lock.
void CCcdCtrl::DrawAOFrame()
{
    {
        CCcdFrameLock frame(m_pGuideLock);
        if (!m_pAODib || m_pAODib->IsEmpty() || !m_pAOImage || m_pAOImage->IsEmpty()) return;
        // Image and bitmap may differ in size; only the part they share is drawn.
        const int w = std::min(m_pAODib->GetWidth(), m_pAOImage->GetWidth());
        const int h = std::min(m_pAODib->GetHeight(), m_pAOImage->GetHeight());
        const double low = m_pAOImage->GetLevelMin(0), high = m_pAOImage->GetLevelMax(0);
        const double range = high - low;
        const int bits = m_pAODib->GetBitCount();
        for (int y = 0; y < h; ++y) {
            const float* src = m_pAOImage->GetRowAdr(y, 0);
            for (int x = 0; x < w; ++x) {
                const double v = src[x];
                int b = 0;
                // With levels 100 and 300 a value of 150 gives 63. When both levels are equal, a
                // pixel is either at or below the low one or at or above the high one, so the
                // division by a zero range is not reached.
                if (v <= low) b = 0;
                else if (v >= high) b = 255;
                else b = static_cast<int>((v - low) * 255.0 / range);
                switch (bits) {
                case 8: *m_pAODib->GetImageAdr8(x, y) = static_cast<BYTE>(b); break;
                case 16: *m_pAODib->GetImageAdr16(x, y) = 0; break;
                case 24:
                case 32: {
                    BYTE* p = bits == 24 ? m_pAODib->GetImageAdr24(x, y) : m_pAODib->GetImageAdr32(x, y);
                    // Equal colour bytes make grey; the fourth byte of a 32-bit pixel is left as
                    // it is.
                    p[0] = p[1] = p[2] = static_cast<BYTE>(b);
                    break;
                }
                default: break;
                }
            }
        }
    }
    // The window paints on its own thread (DrawAOPicture); the worker only says a picture is ready.
    if (m_hPictureWnd) ::PostMessage(m_hPictureWnd, WM_AO_GUIDE_PICTURE, 0, 0);
}

int CCcdCtrl::DrawAOPicture(CDC* dc)
{
    CCriticalSection* lock = nullptr;
    {
        // The worker lock covers only the reading of the lock pointer. It is released before the
        // frame lock is taken, so this thread does not hold both at once.
        CCcdWorkerLock worker(this);
        lock = m_pGuideLock;
    }
    CCcdFrameLock frame(lock);
    if (!dc || !m_pAODib || m_pAODib->IsEmpty()) return 0;
    const int w = m_pAODib->GetWidth(), h = m_pAODib->GetHeight();
    // Draws at four times the size, centred on (61, 59): a box 20 pixels wide runs from x = 21 to
    // 101.
    return dc->StretchBlt(61 - 2 * w, 59 - 2 * h, 4 * w, 4 * h, m_pAODib->GetDC(), 0, 0, w, h, SRCCOPY) ? 1 : 0;
}

// ---- the AO command ----

void CCcdCtrl::UpdateAOStatistics()
{
    CCcdAutoGuide& g = m_AutoGuide;
    const double dX = g.CoordX - g.RefX, dY = g.CoordY - g.RefY;
    // Adds up squared distances in pixels; together with AOStepCount this gives a mean error.
    g.AOErrorSum += dX * dX + dY * dY;
    const DWORD now = GetTickCount();
    const double e = (now - m_dwLastStepTick) / 1000.0;
    const int n = g.AOStepCount;
    const double r = g.AORate > 0.0 ? g.AORate : DBL_MIN;
    // n / r recovers the time taken by the earlier steps from their mean rate. Nine steps at 3 per
    // second took 3 s; a tenth lasting 1 s makes 10 / 4 = 2.5 per second. On the first step n is
    // 0, so the rate is 1 / e, and a step within the same tick leaves the rate alone. The tilt
    // solver uses this rate for its slew limit.
    const double denominator = n / r + e;
    if (denominator > 0.0) g.AORate = (n + 1) / denominator;
    g.AOStepCount = n + 1;
    m_dwLastStepTick = now;
}

int CCcdCtrl::AOCmd() { return RunGuideStep(m_bAOBusy, &CCcdCtrl::StepAO); }

// A state machine kept in m_nAOGuideState. State 7 acquires the star, 0 to 3 run the first
// tracking exposure, and 4 to 6 read, measure and correct, then repeat from 4. A continue goes on
// to the next state in the same pass; returning 1 leaves the pass with the state kept for the next
// one, and returning 0 reports that the step failed.
int CCcdCtrl::StepAO()
{
    CCcdAutoGuide& g = m_AutoGuide;
    auto cameraFailed = [&] {
        g.GuideResult = 0;
        return 0;
    };
    // In seconds; state 3 converts it to milliseconds for its comparison with the tick count.
    const double exposure = m_dExpFactor * g.ExpTime;
    for (;;) {
        switch (m_nAOGuideState) {
        case 7: {
            // The mirror is centred before the reference is taken, which leaves equal room for
            // tilts in both directions.
            m_pCcd->AOTipTilt(2048, 2048);
            g.TiltX = g.TiltY = 2048;
            if (!m_pCcd->StartTracking(static_cast<BYTE>(g.BinningX), g.BinningY, g.ExpTime, m_dExpFactor,
                                       static_cast<BYTE>(g.Threshold), g.DarkFrame, g.NeedDark, 0))
                return cameraFailed();
            // The acquisition frame gets its exposure and a grace period, never an endless wait.
            const DWORD start = GetTickCount();
            // Stays false on a timeout. The frame is then not read, star.framed is 0 and the
            // loop's verdict is to stop.
            bool complete = false;
            for (;;) {
                m_pCcd->GetTrackResult(g.GuideState);
                if (g.GuideState == 2) {
                    complete = true;
                    break;
                }
                if ((GetTickCount() - start) / 1000.0 >= exposure + kExposureGraceSec) break;
                WaitTimeLoop(0.01);
            }
            // Also runs after a timeout, so tracking is ended in either case.
            m_pCcd->EndTracking();
            int size[2] = {0, 0};
            m_pCcd->GetImageSize(size, 0);
            // The whole chip in binned pixels: 1000 pixels at binning 2 give 500. It has to be set
            // before Feed, which cuts the new guide box to this rectangle.
            g.ReadRect = CRect(0, 0, size[0] / std::max(1, g.BinningX), size[1] / std::max(1, g.BinningY));
            CVelImage frame;
            const int read = complete ? Read(&frame, nullptr, m_pCat, nullptr, kTextAoMaking, 0) : 4;
            m_pCcd->FinishTracking();
            CGuideStar star;
            star.framed = read == 0 ? 1 : 0;
            if (star.framed) {
                if (m_bUsePseudoStar && m_pPseudoStar) {
                    m_pPseudoStar->Reload();
                    m_pPseudoStar->Render(&frame);
                }
                // The dark is subtracted before the star is looked for, and only when its size
                // matches the frame.
                if (SameSize(&frame, m_pDarkImage)) frame.DarkClbrtn(m_pDarkImage, 0);
                frame.SetDefaultLevel();
                // The brightest pixel, then the centre of gravity around it.
                m_pCcd->GetGuideStar(g.GuideState, g.GuideResult, g.CoordX, g.CoordY, g.CountPercent, g.Count,
                                     &frame);
                const int mx = static_cast<int>(g.CoordX), my = static_cast<int>(g.CoordY);
                const CRect around(mx - kAcquireHalfBox, my - kAcquireHalfBox, mx + kAcquireHalfBox,
                                   my + kAcquireHalfBox);
                star.found = frame.GetCenterOfGravity(star.x, star.y, &around);
                star.tick = GetTickCount();
            }
            // Without this the machine could take the frame for a tracking frame and use up an
            // attempt instead of setting the reference.
            m_AOLoop.Reacquire();
            const CGuideVerdict v = m_AOLoop.Feed(star, g, m_RelayDirection);
            ApplyVerdict(v, false);
            if (v.next == CGuideVerdict::STOP) return 0;
            m_nAOGuideState = 0;
            continue;
        }
        case 0:
            if (m_bUsePseudoStar && m_pPseudoStar) m_pPseudoStar->Reload();
            m_nAOGuideState = 1;
            continue;
        case 1: {
            // Negative is a camera failure; 0 means not yet, and the next pass asks again in this
            // same state.
            const int ready = GuideCycleReady();
            if (ready < 0) return cameraFailed();
            if (!ready) return 1;
            m_nAOGuideState = 2;
            continue;
        }
        case 2:
            if (!m_pCcd->SetShutter(1) ||
                !m_pCcd->StartTracking(static_cast<BYTE>(g.BinningX), g.BinningY, g.ExpTime, m_dExpFactor,
                                       static_cast<BYTE>(g.Threshold), 0, 0, 1))
                return cameraFailed();
            // State 3 measures the exposure from here across several passes.
            m_dwTrackingStart = GetTickCount();
            m_nAOGuideState = 3;
            continue;
        case 3: {
            m_pCcd->GetTrackResult(g.GuideState);
            // Goes on when the camera reports completion or the exposure time has passed,
            // whichever comes first. Unlike in state 7, running out of time is no failure here.
            if (g.GuideState != 2 && GetTickCount() - m_dwTrackingStart < exposure * 1000.0) return 1;
            m_pCcd->EndTracking();
            m_nAOGuideState = 4;
            continue;
        }
        case 4:
            if (!m_pCcd->DumpLines(1, 0)) return cameraFailed();
            m_nAOGuideState = 5;
            continue;
        case 5: {
            // Later frames come back to state 4 and skip the tracking start of state 2, so the
            // exposure is given here for each of them.
            if (!m_pCcd->AODelay(exposure)) return cameraFailed();
            if (!m_pAOImage) m_pAOImage = new CVelImage();
            int read = 0;
            {
                // Held from emptying to the end of the read, so a thread that takes this lock does
                // not meet a half-filled guide image.
                CCcdFrameLock frame(m_pGuideLock);
                m_pAOImage->Empty();
                read = ReadAO(m_pAOImage, m_pCat);
                if (read == 0 && m_bUsePseudoStar && m_pPseudoStar && !g.DarkFrame) m_pPseudoStar->Render(m_pAOImage);
                // An image left empty by a failed read is skipped by DrawAOFrame.
                if (read != 0) m_pAOImage->Empty();
            }
            m_nAOGuideState = 6;
            if (read != 0) {
                // No guide box this step: it counts as a failed measurement.
                CGuideStar none;
                none.framed = 0;
                none.tick = GetTickCount();
                const CGuideVerdict v = m_AOLoop.Feed(none, g, m_RelayDirection);
                if (v.next == CGuideVerdict::RETRY) {
                    // Restarts the step clock, so the time of a failed attempt does not lower the
                    // measured step rate.
                    m_dwLastStepTick = none.tick;
                    // Replaces the state 6 set above: there is nothing to measure, so the next
                    // pass reads a new box.
                    m_nAOGuideState = 4;
                    return 1;
                }
                g.GuideResult = v.result;
                return 0;
            }
            continue;
        }
        case 6: {
            {
                CCcdFrameLock frame(m_pGuideLock);
                // The order matters: levels are set on the dark-corrected image, and DrawAOFrame
                // later uses them for the picture.
                if (SameSize(m_pAOImage, m_pDarkImage)) m_pAOImage->DarkClbrtn(m_pDarkImage, 0);
                DoAutoLevel(m_pAOImage, nullptr);
            }
            const CGuideStar star = MeasureGuideStar(m_pAOImage, 1);
            m_pCcd->SetGuideByteA(1);
            const CGuideVerdict v = m_AOLoop.Feed(star, g, m_RelayDirection);
            // A negative result means that the camera could not carry out the verdict; a star that
            // was not measured is handled through v.measured and v.next instead.
            if (ApplyVerdict(v, true) < 0) return cameraFailed();
            const int ok = v.measured;
            if (v.next == CGuideVerdict::RETRY) {
                m_dwLastStepTick = GetTickCount();
                m_nAOGuideState = 4;
                return 1;
            }
            // A good measurement restores the full number of attempts, so only failures in a row
            // use them up. Past this point a failed measurement has no attempt left, and the step
            // returns 0 after the picture is drawn.
            if (ok) m_AOLoop.Refill(g.Retry);
            UpdateAOStatistics();
            // Clamped because converting a negative or too large double to WORD is undefined; the
            // fraction is dropped.
            m_pCcd->SetGuideAreaShort(static_cast<WORD>(std::clamp(g.CoordX, 0.0, 65535.0)),
                                      static_cast<WORD>(std::clamp(g.CoordY, 0.0, 65535.0)),
                                      static_cast<WORD>(g.CountPercent), 0, 0);
            m_nAOGuideState = 4;
            if (ok) WriteGuideStatus(1);
            DrawAOFrame();
            return ok ? 1 : 0;
        }
        // Any other state value starts again with an acquisition on the next pass.
        default: m_nAOGuideState = 7; return 1;
        }
    }
}

// ---- AO calibration ----

int CCcdCtrl::TiltAndCalc(CCcdAutoGuide* record, unsigned short code, int x, int y, CVelImage* dark, double* shift)
{
    {
        // The abort flag is tested once per tilt, before the mirror moves, so an abort takes
        // effect between exposures. Returning 0 makes DoAOCalibrate give up the remaining steps.
        CCcdWorkerLock lock(this);
        if (m_bCalibAbort) {
            record->CalibResult = kCalibAborted;
            m_AutoGuide.CalibResult = kCalibAborted;
            return 0;
        }
    }
    if (!m_pCcd->AOTipTilt(x, y)) return 0;
    record->TiltX = x;
    record->TiltY = y;
    const bool logging = record->OutputLog && m_CalibLog.IsOpen();
    if (logging) m_CalibLog.Printf("Mirror tilt %d, %d,%d\n", static_cast<int>(code), x, y);
    CVelImage light;
    if (!OneShotGuideStar(record, &light, dark, 0) || light.IsEmpty()) return 0;
    {
        CImgFilterMisc cut;
        cut.CopyImage(light);
        cut.NoiseCut(1.0, 0, 0.0, 1, 0.5, &light, nullptr, 0);
        light.Swap(cut);
    }
    if (logging) {
        int number = 0;
        {
            CCcdWorkerLock lock(this);
            number = m_nCalibFrameNo;
        }
        const CString path = CalibFrameName("aocalib", number);
        // The frame number advances only when the file was written, so a failed write leaves no
        // gap in the numbering.
        if (WriteFitsFile(&light, path, 0)) {
            m_CalibLog.Printf("Shoot %s\n", path.GetString());
            CCcdWorkerLock lock(this);
            ++m_nCalibFrameNo;
        }
    }
    // Kept because the search below overwrites them. The shift is therefore measured from the
    // previous step and not from the starting position.
    const double beforeX = record->CoordX, beforeY = record->CoordY, beforeCount = record->Count;
    int mx = 0, my = 0;
    GetMaxPixel(&light, nullptr, &mx, &my, &record->Count);
    const int R = record->Range;
    const CRect box(mx - R, my - R, mx + R, my + R);
    double cx = 0, cy = 0;
    // A box without a centroid has no position: the star counts as lost and does not move.
    const bool found = light.GetCenterOfGravity(cx, cy, &box) != 0;
    if (found) {
        record->CoordX = cx;
        record->CoordY = cy;
    }
    m_CalibLog.Printf("Centroid = (%f,%f), Count = %f\n", record->CoordX, record->CoordY, record->Count);
    // After a count of 1000, a new count of 499 means a lost star, while 500 is still accepted.
    if (!found || record->Count < beforeCount * 0.5) {
        // Codes 1 and 2 belong to the Y axis and give 2; the X codes 4 and 8 give 1.
        record->CalibResult = (code == 1 || code == 2) ? 2 : 1;
        m_CalibLog.Printf("Guide star missed!!: InitCount = %f, NewCount = %f\n", beforeCount, record->Count);
    } else {
        record->CalibResult = 0;
        m_CalibLog.Printf("New position found: InitCount = %f, NewCount = %f\n", beforeCount, record->Count);
    }
    // Without a centroid the coordinates were not changed, so both shifts are 0.
    shift[0] = record->CoordX - beforeX;
    shift[1] = record->CoordY - beforeY;
    ++record->CalibSteps;
    CCcdWorkerLock lock(this);
    // The calibration works on a private copy of the record; this publishes its progress while the
    // run goes on.
    m_AutoGuide.CalibSteps = record->CalibSteps;
    m_AutoGuide.CalibResult = record->CalibResult;
    return 1;
}

int CCcdCtrl::DoAOCalibrate(CCcdAutoGuide* record, CVelImage* dark, unsigned short axis)
{
    // No tilt would mean no movement to measure and a division by zero further down.
    if (record->CalibTilt == 0) return 0;
    // CalibTilt is a percentage of the half range: 50 gives 1023, and 100 gives 2047, which
    // reaches exactly 4095 from the centre.
    const int d = record->CalibTilt * 2047 / 100;
    const unsigned short c1 = axis == 0 ? 8 : 2, c2 = axis == 0 ? 4 : 1;
    auto tilt = [&](int delta, int* x, int* y) {
        *x = axis == 0 ? 2048 + delta : 2048;
        *y = axis == 0 ? 2048 : 2048 + delta;
    };
    double s[4][2] = {};
    // Out to +d, back to the centre, on to -d and back again. Moves in the plus direction are
    // steps 0 and 3 and carry c1; steps 1 and 2 go in the minus direction and carry c2.
    const struct {
        unsigned short code;
        int delta;
    } steps[4] = {{c1, d}, {c2, 0}, {c2, -d}, {c1, 0}};
    for (int i = 0; i < 4; ++i) {
        int x = 0, y = 0;
        tilt(steps[i].delta, &x, &y);
        if (!TiltAndCalc(record, steps[i].code, x, y, dark, s[i])) return 0;
    }
    // X fills entries 0 and 1 and Y entries 2 and 3, the order in which the tilt solver assigns
    // its direction codes.
    const int plus = axis == 0 ? 0 : 2, minus = plus + 1;
    for (int k = 0; k < 2; ++k) {
        // The mean of two moves in the same direction, scaled up to a full half-range tilt. At a
        // CalibTilt of 50, shifts of 4 and 6 pixels average 5, and 10 * 50.0 / 50 gives 10.
        record->AOPoint[plus][k] = (s[0][k] + s[3][k]) * 50.0 / record->CalibTilt;
        record->AOPoint[minus][k] = (s[1][k] + s[2][k]) * 50.0 / record->CalibTilt;
    }
    return 1;
}

int CCcdCtrl::AOCalib(CCcdAutoGuide* record)
{
    CCcdAutoGuide work;
    {
        CCcdWorkerLock lock(this);
        // Works on a copy, so the worker lock is not held during the exposures.
        work = *record;
    }
    work.CalibSteps = 0;
    // A separate record for the dark frame keeps its flags and measurements out of the one used
    // for the star frames.
    CCcdAutoGuide darkRec = work;
    darkRec.DarkFrame = darkRec.NeedDark = 1;
    auto dark = std::make_unique<CVelImage>();
    if (!OneShotGuideStar(&darkRec, nullptr, dark.get(), 0)) return 0;
    work.NeedDark = work.DarkFrame = 0;
    // Both axes share one dark; Y is not started when X fails.
    const int ok = DoAOCalibrate(&work, dark.get(), 0) && DoAOCalibrate(&work, dark.get(), 1);
    CCcdWorkerLock lock(this);
    // Progress, result and last position go back after a failure too, so the caller can see how
    // far the run came. The calibration points are replaced only when both axes succeeded, so a
    // broken run keeps the old ones.
    record->CalibSteps = work.CalibSteps;
    record->CalibResult = work.CalibResult;
    record->CoordX = work.CoordX;
    record->CoordY = work.CoordY;
    record->Count = work.Count;
    record->TiltX = work.TiltX;
    record->TiltY = work.TiltY;
    if (ok)
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 2; ++k) record->AOPoint[i][k] = work.AOPoint[i][k];
    return ok;
}

// The auto-guide requests of the camera worker: start, pause, resume and end guiding, the calibrations,
// the one-shot guide frame, AO correction and the fan, with the guide and calibration logs. Runs on the
// worker thread (queued words and the loops' pause), except star detection, which AutoGuide answers at once.
#include <algorithm>
#include <atomic>
#include <memory>

#include "AOGuidePicture.h"
#include "CcdAutoGuideAction.h"
#include "CcdCtrl.h"
#include "CcdCtrlLock.h"
#include "FwClock.h"
#include "FwTrace.h"
#include "MemoryDIB.h"
#include "VelImage.h"
#include "Wnd.h"

namespace {

const char* const kGuideLogFailed = "ｵｰﾄｶﾞｲﾄﾞﾛｸﾞﾌｧｲﾙを開けません：\n";
const char* const kCalibLogFailed = "ｷｬﾘﾌﾞﾚｰｼｮﾝﾛｸﾞﾌｧｲﾙを開けません：\n";
const char* const kTextAORunning = "AO稼動中...";

// The camera's own calibration table: 14 entries of direction, tenths of a second, X and Y in tenths of
// a pixel (big-endian).
constexpr int kGuideTableEntries = 14;
// One byte of direction, one of time and two each for X and Y make 6, so a full table is 14 * 6 =
// 84 bytes.
constexpr int kGuideTableEntryBytes = 6;

}  // namespace

// Carries out one action with the device lock held from start to end, so no other camera command
// can slip in between its steps. The worker lock guards the shared flags and the record. It is
// taken inside the device lock, and code that needs both must keep this order. The return value is
// 1 for done and 0 for refused or failed.
int CCcdCtrl::DoAutoGuide(int sub, CCcdAutoGuide* rec, CVelImage* image, CVelImage* image2)
{
    CCcdDeviceLock device(m_csDevice);
    if (!m_pCcd || !m_pCcd->IsOpen()) return 0;
    // Pausing is the one action that works without a record; the other cases may use rec unchecked
    // after this line.
    if (!rec && sub != AG_PAUSE) return 0;
    const int vendor = GetCcdVender();
    CCcdAutoGuide g;
    if (rec) {
        CCcdWorkerLock lock(this);
        // The snapshot lets the slow camera calls below use the settings without holding the
        // worker lock. Results have to go to rec, because g is thrown away at the end.
        g = *rec;
    }
    // The start of a calibration: its log open when one is asked for. The abort flag is left as it is: the
    // request cleared a stale one, and an abort asked for since then stops the calibration before it moves.
    auto beginCalibration = [&](const char* logName) {
        // With logging off the open is skipped and the calibration goes ahead; a log that cannot
        // be opened stops it.
        if (g.OutputLog && !m_CalibLog.Open(logName, m_nCalibLogNo, kCalibLogFailed)) {
            CCcdWorkerLock lock(this);
            m_bCalibrating = 0;
            return 0;
        }
        return 1;
    };
    switch (sub) {
    case AG_CALIB_START: {
        if (!beginCalibration("calib")) return 0;
        {
            CCcdWorkerLock lock(this);
            // Set before the first camera command, so every failure from here on has to take it
            // back to 0.
            m_bCalibrating = 1;
            if (!m_pCcd->SetGuideParams(g.SenseX, g.SenseY, static_cast<BYTE>(g.Range), static_cast<BYTE>(g.Retry),
                                        g.AggressiveX, g.AggressiveY, g.ReadRect)) {
                m_bCalibrating = 0;
                return 0;
            }
        }
        // Direction 0, equal rates on both axes and no backlash replace the previous calibration,
        // so old corrections do not distort the new measurement.
        int ok = m_pCcd->SetGuideCalibration(0, 3.2, 3.2, 0.0, 0.0, 0.0, 0.0);
        if (ok) {
            // BITRAN cameras run the calibration themselves, while SBIG cameras are calibrated by
            // this program's own loop. Another vendor counts as a failure. Success leaves
            // m_bCalibrating set here, and AG_CALIB_END clears it.
            if (vendor == VENDOR_BITRAN) {
                ok = m_pCcd->StartGuideCalibration(g.XOnly, g.CalibOption, g.TCalibX, g.TCalibY, g.SenseX, g.CoordX,
                                                   g.CoordY, g.Count);
            } else if (vendor == VENDOR_SBIG) {
                {
                    CCcdWorkerLock lock(this);
                    m_nCalibFrameNo = 0;
                }
                m_CalibLog.Printf("Initial Position  = (%f,%f), Count = %f\n", g.CoordX, g.CoordY, g.Count);
                ok = CalibBySoftware(g.XOnly, g.CalibOption, g.TCalibX, g.TCalibY, g.SenseX, g.CoordX, g.CoordY,
                                     g.Count, image2);
            } else {
                ok = 0;
            }
        }
        if (!ok) {
            CCcdWorkerLock lock(this);
            m_bCalibrating = 0;
            return 0;
        }
        return 1;
    }
    case AG_STAR_INFO: {
        CCcdWorkerLock lock(this);
        return m_pCcd->GetTrackResult(rec->GuideState);
    }
    case AG_START: return StartGuiding(rec);
    case AG_PAUSE: {
        {
            CCcdWorkerLock lock(this);
            // A second pause is a success that sends nothing to the camera.
            if (!m_bGuiding) return 1;
        }
        // Called without the worker lock, so other threads can still read the state while the
        // camera answers.
        const int ok = m_pCcd->SuspendGuiding(1);
        {
            CCcdWorkerLock lock(this);
            // Cleared even when the camera refuses. Unlike AG_END, a pause leaves m_bAutoGuideMode
            // and the guide log alone, so that AG_RESUME can carry on.
            m_bGuiding = 0;
        }
        if (!ok) return 0;
        m_GuideProgress.Message("");
        m_GuideProgress.End(nullptr);
        return 1;
    }
    case AG_END: {
        const int ok = m_pCcd->StopGuiding();
        CCcdWorkerLock lock(this);
        m_bGuiding = 0;
        m_bAutoGuideMode = 0;
        if (!ok) return 0;
        // The transfer flag and the log are touched after a successful stop; the two guiding flags
        // above are cleared in either case.
        m_bSuspendForTransfer = 0;
        m_GuideLog.Close();
        return 1;
    }
    case AG_SET_CALIBRATION:
        return m_pCcd->SetGuideCalibration(g.CameraDirection, g.PpsRAplus, g.PpsDECplus, g.BacklashRAplus,
                                           g.BacklashRAminus, g.BacklashDECplus, g.BacklashDECminus);
    case AG_GUIDE_STATUS: {
        CCcdWorkerLock lock(this);
        return m_pCcd->GetGuideStatus(rec->GuideState, rec->CoordX, rec->CoordY, rec->CountPercent, rec->GuideResult);
    }
    case AG_RESUME: {
        {
            CCcdWorkerLock lock(this);
            if (m_bGuiding) return 1;
            if (g.AOMode) m_GuideProgress.Message(kTextAORunning);
            // Raised before the camera resumes and taken back below if the camera refuses.
            m_bGuiding = 1;
            // The relay loop locks its reference again; SBIG cycles start with full attempts.
            m_RelayLoop.Resume(rec->Retry, vendor == VENDOR_SBIG);
            m_AOLoop.Resume(rec->Retry, vendor == VENDOR_SBIG);
            if (vendor == VENDOR_SBIG) {
                // An SBIG camera resumes around the star's last measured position instead of the
                // reference from before the pause.
                rec->RefX = rec->CoordX;
                rec->RefY = rec->CoordY;
            }
        }
        const int ok = m_pCcd->ResumeGuiding(1);
        CCcdWorkerLock lock(this);
        if (!ok) {
            m_bGuiding = 0;
            return 0;
        }
        // Both ticks restart at the present time, so the length of the pause does not count as
        // elapsed guiding time.
        m_dwNextCycleTick = m_dwLastStepTick = GetTickCount();
        return 1;
    }
    case AG_DETECT_STAR: {
        CCcdWorkerLock lock(this);
        return m_pCcd->GetGuideStar(rec->GuideState, rec->GuideResult, rec->CoordX, rec->CoordY, rec->CountPercent,
                                    rec->Count, image);
    }
    case AG_SET_INFO: {
        CCcdWorkerLock lock(this);
        return m_pCcd->SetAutoGuideSettings(*rec);
    }
    case AG_CALIB_END: {
        if (m_CalibLog.IsOpen()) {
            if (vendor == VENDOR_BITRAN) {
                m_CalibLog.Write("Dir, time, Xpos, Ypos, fdx, fdy, CountNew, rect,,,, CalibImgNum, bXrect, bYrect\n");
                // Zeroed and sized for the whole table, since GetGuideTable is given no length.
                BYTE table[kGuideTableEntries * kGuideTableEntryBytes] = {};
                if (m_pCcd->GetGuideTable(table)) {
                    for (int e = 0; e < kGuideTableEntries; ++e) {
                        const BYTE* p = table + kGuideTableEntryBytes * e;
                        // The bytes 1, 25, 0x05, 0xDC, 0x03, 0xE8 are logged as direction 1, 2.5
                        // seconds, X 150.0 (1500 tenths) and Y 100.0 (1000 tenths).
                        m_CalibLog.Printf("%d, %f, %f, %f\n", static_cast<int>(p[0]), p[1] * 0.1,
                                          ((p[2] << 8) | p[3]) * 0.1, ((p[4] << 8) | p[5]) * 0.1);
                    }
                }
            }
            m_CalibLog.Close();
        }
        // The table is read before this cancel, while the calibration is still in place.
        // m_bCalibrating drops whatever the camera answers, but CalibState becomes 2 after a
        // successful cancel.
        const int ok = m_pCcd->CancelGuide();
        CCcdWorkerLock lock(this);
        m_bCalibrating = 0;
        if (!ok) return 0;
        rec->CalibState = 2;
        return 1;
    }
    case AG_GET_INFO: {
        CCcdWorkerLock lock(this);
        return m_pCcd->GetAutoGuideSettings(*rec);
    }
    case AG_ONE_SHOT_STAR: {
        // The whole frame runs under the worker lock: requests from other threads wait for it.
        CCcdWorkerLock lock(this);
        m_bOneShot = 1;
        CCcdCamera camera = m_Camera[1];
        // The window polls the word from its own thread while it waits for the frame: 1 the frame is
        // there, -1 it failed (the window need not wait out its limit).
        const auto answer = [this](int word) {
            m_bOneShot = 0;
            // The release store publishes the image and record written before it to a window
            // thread that reads the word with acquire. Without a status word, the return value
            // alone carries the result.
            if (m_pOneShotStatus) std::atomic_ref<int>(*m_pOneShotStatus).store(word, std::memory_order_release);
            return word > 0 ? 1 : 0;
        };
        if (vendor == VENDOR_SBIG && camera.m_bAO) {
            // The AO unit goes to the same tip and tilt as in StartGuiding before the exposure, so
            // the star is measured from the position where guiding will begin.
            if (!m_pCcd->AOTipTilt(2048, 2048)) return answer(-1);
            rec->TiltX = rec->TiltY = 2048;
        }
        return answer(OneShotGuideStar(rec, image, image2, 1) ? 1 : -1);
    }
    case AG_AO_CALIB_START: {
        if (!beginCalibration("aocalib")) return 0;
        {
            CCcdWorkerLock lock(this);
            m_bCalibrating = 1;
            // CalibState is 1 while the calibration runs and 2 once it is over, even after a
            // failure; the return value tells the two apart.
            rec->CalibState = 1;
            rec->CalibSteps = 0;
        }
        m_CalibLog.Printf("Initial Position  = (%f,%f), Count = %f\n", g.CoordX, g.CoordY, g.Count);
        // Runs to its end inside this call, so the log is closed right here and not by a later
        // AG_CALIB_END.
        const int ok = AOCalib(rec);
        m_CalibLog.Close();
        CCcdWorkerLock lock(this);
        m_bCalibrating = 0;
        rec->CalibState = 2;
        return ok ? 1 : 0;
    }
    case AG_AO_PAUSE:
    case AG_AO_RESUME: {
        CCcdWorkerLock lock(this);
        m_bAOCorrection = sub == AG_AO_RESUME ? 1 : 0;
        // The step count, error sum and rate start afresh on both switches, so figures from before
        // the change do not mix with later ones.
        rec->AOStepCount = 0;
        rec->AOErrorSum = 0.0;
        rec->AORate = 0.0;
        m_dwNextCycleTick = m_dwLastStepTick = GetTickCount();
        return 1;
    }
    case AG_FAN_ON: return m_pCcd->SetFan(1);
    case AG_FAN_OFF: return m_pCcd->SetFan(0);
    // Actions without a case count as done.
    default: return 1;
    }
}

// Starts guiding in a fixed order: AO unit, loop state, log, camera. DoAutoGuide calls it with the
// device lock held and a record that is not null.
int CCcdCtrl::StartGuiding(CCcdAutoGuide* rec)
{
    CCcdAutoGuide g;
    {
        CCcdWorkerLock lock(this);
        g = *rec;
    }
    if (g.AOMode) {
        m_pCcd->AOTipTilt(2048, 2048);
        CCcdCamera camera;
        {
            CCcdWorkerLock lock(this);
            camera = m_Camera[1];
        }
        // The AO loop is given the camera's data, so a copy without a pixel width is first passed
        // through DoCamera, outside the worker lock.
        if (camera.m_dPixelWidth <= 0.0) DoCamera(0, &camera, 0);
        CCcdWorkerLock lock(this);
        m_AOLoop.Start(g, camera, g.Retry);
        MakeAOBitmap(g.ReadRect.Width(), g.ReadRect.Height());
        // Posted, not sent: waiting for the window thread here could deadlock if that thread wants
        // the worker lock.
        if (m_hPictureWnd) ::PostMessage(m_hPictureWnd, WM_AO_GUIDE_PICTURE, 0, 0);
        m_GuideProgress.Message(kTextAORunning);
    }
    {
        CCcdWorkerLock lock(this);
        m_RelayDirection.SetDirection(rec->CameraDirection);
        m_nGuideLoopState = 0;
        m_RelayLoop.Start(rec->Retry);
        m_nAOGuideState = 0;
        m_bGuiding = 1;
        m_bAOCorrection = rec->AOMode;
        m_bAutoGuideMode = 1;
        m_dwLastCentroidTick = GetTickCount();
        if (GetCcdVender() == VENDOR_SBIG) {
            rec->RefX = rec->CoordX;
            rec->RefY = rec->CoordY;
        }
        // Copied a second time so that the reference just set for SBIG reaches the log and
        // StartAutoGuide.
        g = *rec;
    }
    // Takes back the two flags raised above, so a failed start does not leave the worker in
    // guiding mode.
    auto refuse = [&] {
        CCcdWorkerLock lock(this);
        m_bGuiding = 0;
        m_bAutoGuideMode = 0;
        return 0;
    };
    if (g.OutputLog) {
        if (!m_GuideLog.Open("ag", m_nGuideLogNo, kGuideLogFailed)) return refuse();
        m_GuideLog.Printf("Xinit = %f, Yinit = %f, Count = %f\n", g.RefX, g.RefY, g.Count);
        m_GuideLog.Write("X,Y,NewCount,dX,dY,TX,TY,COMP,TRAplus,TRAminus,TDECplus,TDECminus\n");
    }
    if (!m_pCcd->StartAutoGuide(g)) {
        // The log of a start the camera refused is closed; the next start opens a new one.
        m_GuideLog.Close();
        return refuse();
    }
    CCcdWorkerLock lock(this);
    rec->AOStepCount = 0;
    rec->AOErrorSum = 0.0;
    rec->AORate = 0.0;
    // Timing starts after the camera has accepted, which keeps the time spent on the log and the
    // start command out of the first cycle.
    m_dwNextCycleTick = m_dwLastStepTick = GetTickCount();
    return 1;
}

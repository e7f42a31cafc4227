// Software calibration of the guide relays: the worker makes each move the calibration machine
// (CGuideCalibration) names: pulse the relay, take a guide frame, find the star again and feed the shift
// back; the machine turns the shifts into pixels per second, backlash and the camera's direction on the
// mount. Runs on the worker thread inside the calibration request, with the device lock held; the
// worker's record is written only under the worker lock, because the calibration dialog polls it.
#include <algorithm>
#include <cmath>
#include <memory>

#include "CcdCtrl.h"
#include "CcdCtrlLock.h"
#include "FwClock.h"
#include "GuideCalibration.h"
#include "ImgFilterMisc.h"
#include "VelImage.h"

namespace {

using Calib = CGuideCalibration;

constexpr BYTE kCalibOk = Calib::CALIB_OK, kCalibRaMissed = Calib::CALIB_RA_MISSED,
               kCalibDecMissed = Calib::CALIB_DEC_MISSED, kCalibAborted = Calib::CALIB_ABORTED;
constexpr BYTE kRaPlus = Calib::RELAY_RA_PLUS, kRaMinus = Calib::RELAY_RA_MINUS, kDecPlus = Calib::RELAY_DEC_PLUS,
               kDecMinus = Calib::RELAY_DEC_MINUS;

constexpr double kRelayPollSec = 0.1;

bool IsRa(unsigned short relay) { return relay == kRaPlus || relay == kRaMinus; }

struct Candidate {
    bool found = false;
    double x = 0, y = 0, level = 0;
};

}  // namespace

CString CCcdCtrl::CalibFrameName(const char* prefix, int number) const
{
    // Frames carry the name of their calibration run, so a later run never replaces them.
    CString name;
    const CString run = m_CalibLog.GetRunName();
    if (run.IsEmpty()) name.Format("%s%s%03d.fts", CCcdGuideLog::Folder().GetString(), prefix, number);
    else name.Format("%s%s_%03d.fts", CCcdGuideLog::Folder().GetString(), run.GetString(), number);
    return name;
}

int CCcdCtrl::MoveAndCalc(CCcdAutoGuide* rec, unsigned short relay, double seconds, int searchX, int searchY,
                          CVelImage* guideImage, double* dx, double* dy, double* count, int saveFrame)
{
    auto aborted = [&] {
        CCcdWorkerLock lock(this);
        return m_bCalibAbort != 0;
    };
    if (aborted()) {
        rec->CalibResult = kCalibAborted;
        return 0;
    }
    double t[4] = {0, 0, 0, 0};
    const char* name = nullptr;
    switch (relay) {
    case kRaPlus: t[0] = seconds, name = "RA+"; break;
    case kRaMinus: t[1] = seconds, name = "RA-"; break;
    case kDecPlus: t[2] = seconds, name = "DEC+"; break;
    case kDecMinus: t[3] = seconds, name = "DEC-"; break;
    default: return 0;
    }
    const BYTE missedCode = IsRa(relay) ? kCalibRaMissed : kCalibDecMissed;
    if (!m_pCcd->ActivateRelay(t[0], t[1], t[2], t[3])) {
        rec->CalibResult = missedCode;
        return 0;
    }
    m_CalibLog.Printf("Relay ON %s, %f\n", name, seconds);

    // The relay gets its pulse length and a margin to report itself off; one that stays on fails the move.
    const std::int64_t limit = AfxTickCount64() + static_cast<std::int64_t>((seconds + kRelayGraceSec) * 1000.0);
    while (m_pCcd->GetRelayStatus() & relay) {
        if (AfxTickCount64() > limit || !m_pCcd->IsOpen()) {
            rec->CalibResult = missedCode;
            return 0;
        }
        WaitTimeLoop(kRelayPollSec);
    }

    auto frame = std::make_unique<CVelImage>();
    if (aborted()) {
        rec->CalibResult = kCalibAborted;
        return 0;
    }
    if (!OneShotGuideStar(rec, frame.get(), guideImage, 0) || frame->IsEmpty()) {
        rec->CalibResult = missedCode;
        return 0;
    }
    {
        CImgFilterMisc cut;
        cut.CopyImage(*frame);
        cut.NoiseCut(1.0, 0, 0.0, 1, 0.5, frame.get(), nullptr, 0);
        frame->Swap(cut);
    }
    if (saveFrame) {
        int number = 0;
        {
            CCcdWorkerLock lock(this);
            number = m_nCalibFrameNo;
        }
        const CString path = CalibFrameName("calib", number);
        if (WriteFitsFile(frame.get(), path, 0)) {
            m_CalibLog.Printf("Shoot %s\n", path.GetString());
            CCcdWorkerLock lock(this);
            ++m_nCalibFrameNo;
        }
    }

    const int cx = static_cast<int>(rec->CoordX), cy = static_cast<int>(rec->CoordY);
    const double refLevel = rec->Count;
    m_pCcd->FinishTracking();
    const int R = rec->Range;
    const int w = frame->GetWidth(), h = frame->GetHeight();
    auto measure = [&](CRect box, Candidate& c) {
        c.found = frame->GetCenterOfGravity(c.x, c.y, &box) != 0 && std::isfinite(c.x) && std::isfinite(c.y);
        if (!c.found) c.x = c.y = 0.0;
        c.level = c.found ? LevelAt(*frame, c.x, c.y) : 0.0;
    };
    auto aroundBrightest = [&](CRect band, Candidate& c) {
        int mx = 0, my = 0;
        double v = 0;
        GetMaxPixel(frame.get(), &band, &mx, &my, &v);
        measure(CRect(mx - R, my - R, mx + R, my + R), c);
    };
    Candidate cand;
    if (searchX || searchY) {
        Candidate byX, byY;
        if (searchX) {
            aroundBrightest(CRect(0, cy - R, w, cy + R + 1), byX);
            m_CalibLog.Printf("XRect, Centroid = (%f,%f), Count = %f\n", byX.x, byX.y, byX.level);
        }
        if (searchY) {
            aroundBrightest(CRect(cx - R, 0, cx + R + 1, h), byY);
            m_CalibLog.Printf("YRect, Centroid = (%f,%f), Count = %f\n", byY.x, byY.y, byY.level);
        }
        if (searchX && searchY) {
            // The brighter one wins, a tie goes to the Y search; a candidate without a centroid never wins.
            if (byX.found && (!byY.found || byX.level > byY.level)) cand = byX;
            else cand = byY;
        } else {
            cand = searchX ? byX : byY;
        }
    } else {
        measure(CRect(cx - R, cy - R, cx + R, cy + R), cand);
        m_CalibLog.Printf("XYRect, Centroid = (%f,%f), Count = %f\n", cand.x, cand.y, cand.level);
    }

    // Without a centroid the star did not move as far as anyone can tell: the shift is 0 and it is missed.
    *dx = cand.found ? cand.x - rec->CoordX : 0.0;
    *dy = cand.found ? cand.y - rec->CoordY : 0.0;
    m_CalibLog.Printf("Shift = (%f,%f), NewCount = %f\n", *dx, *dy, cand.level);
    if (!cand.found || refLevel * 0.5 > cand.level) {
        rec->CalibResult = missedCode;
        m_CalibLog.Printf("Guide star missed!!: InitCount = %f, NewCount = %f\n", refLevel, cand.level);
    } else {
        rec->CalibResult = kCalibOk;
        m_CalibLog.Printf("New position found: InitCount = %f, NewCount = %f\n", refLevel, cand.level);
    }
    rec->Count = cand.level;
    *count = cand.level;
    return 1;
}

int CCcdCtrl::CalibBySoftware(int xOnly, int spare, double tCalibX, double tCalibY, double /*sense*/, double x,
                              double y, double count, CVelImage* guideImage)
{
    CCcdAutoGuide work;
    {
        CCcdWorkerLock lock(this);
        work = m_AutoGuide;
    }
    work.XOnly = xOnly;
    work.CalibOption = spare;
    work.TCalibX = tCalibX;
    work.TCalibY = tCalibY;
    work.CoordX = x;
    work.CoordY = y;
    work.Count = count;
    work.CalibResult = CGuideCalibration::CALIB_OK;
    const int saveFrames = work.OutputLog && m_CalibLog.IsOpen();
    {
        CCcdWorkerLock lock(this);
        m_Calibration.Start(tCalibX, tCalibY, work.BacklashComp, x, y, count);
        m_AutoGuide.CalibState = 1;
        m_AutoGuide.CalibResult = static_cast<BYTE>(std::min(m_Calibration.GetStatus().movesPlanned, 255));
        m_AutoGuide.CameraDirection = 0;
    }
    // The machine names each move; the worker makes it and feeds back what the frame showed. The dialog
    // polls the moves done in CameraDirection meanwhile.
    for (;;) {
        CGuideCalibMove move;
        {
            CCcdWorkerLock lock(this);
            if (m_Calibration.Done()) break;
            move = m_Calibration.NextMove();
            work.CoordX = m_Calibration.X();
            work.CoordY = m_Calibration.Y();
            work.Count = m_Calibration.Count();
        }
        CGuideCalibMeasurement m;
        m.moved = MoveAndCalc(&work, move.relay, move.seconds, move.searchX, move.searchY, guideImage, &m.dx, &m.dy,
                              &m.level, move.axisMove && saveFrames);
        m.result = work.CalibResult;
        CCcdWorkerLock lock(this);
        m_Calibration.Feed(m);
        if (!m_Calibration.Done())
            m_AutoGuide.CameraDirection = static_cast<BYTE>(m_Calibration.GetStatus().movesDone);
    }

    CCcdWorkerLock lock(this);
    const CGuideCalibration& c = m_Calibration;
    CCcdAutoGuide& g = m_AutoGuide;
    g.CalibState = 2;
    g.CalibResult = c.Result();
    g.CameraDirection = c.Direction();
    if (c.HasPosition()) {
        g.CoordX = c.X();
        g.CoordY = c.Y();
    }
    if (c.HasRaRates()) {
        g.PpsRAplus = c.Pps(0, 0);
        g.PpsRAminus = c.Pps(0, 1);
    }
    if (!c.Succeeded()) return 0;
    g.PpsDECplus = c.Pps(1, 0);
    g.PpsDECminus = c.Pps(1, 1);
    g.BacklashRAplus = c.Backlash(0, 0);
    g.BacklashRAminus = c.Backlash(0, 1);
    g.BacklashDECplus = c.Backlash(1, 0);
    g.BacklashDECminus = c.Backlash(1, 1);
    g.Count = c.Count();
    return 1;
}

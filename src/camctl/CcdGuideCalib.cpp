// Software calibration of the guide relays: pulse each relay, take a guide frame, find the star again and
// turn the shifts into pixels per second, backlash and the camera's direction on the mount. Runs on the
// worker thread inside the calibration request, with the device lock held; the worker's record is
// written only under the worker lock, because the calibration dialog polls it meanwhile.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "CcdCtrl.h"
#include "CcdCtrlLock.h"
#include "FwClock.h"
#include "ImgFilterMisc.h"
#include "VelImage.h"

namespace {

// Result codes of a calibration.
constexpr BYTE kCalibOk = 0, kCalibRaMissed = 1, kCalibDecMissed = 2, kCalibRaSigns = 3, kCalibDecSigns = 4,
               kCalibBacklashNegative = 6, kCalibBacklashSamples = 7, kCalibAborted = 8;
constexpr BYTE kRaPlus = 8, kRaMinus = 4, kDecPlus = 2, kDecMinus = 1;

constexpr double kDirectionPulseSec = 10.0;
constexpr double kTakeUpSec = 10.0;
constexpr double kSeriesStepSec = 2.5;
constexpr double kSampleMinPixels = 1.0;
constexpr double kRelayPollSec = 0.1;

bool IsRa(unsigned short relay) { return relay == kRaPlus || relay == kRaMinus; }

struct Candidate {
    bool found = false;
    double x = 0, y = 0, level = 0;
};

int PlannedMoves(double tCalib, int backlash)
{
    return backlash ? static_cast<int>(2.0 * (0.4 * tCalib + 1.0) + 1.0) : 4;
}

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

namespace {

// Publishes the moves done to the dialog.
template <class Worker>
void Progress(Worker* worker, CCcdAutoGuide& shared, int done)
{
    CCcdWorkerLock lock(worker);
    shared.CameraDirection = static_cast<BYTE>(done);
}

}  // namespace

int CCcdCtrl::GetPps(CCcdAutoGuide* rec, unsigned short axis, BYTE plusCode, BYTE minusCode, int alongX,
                     int alongY, CVelImage* image, double* ppsPlus, double* ppsMinus, double* backPlus,
                     double* backMinus)
{
    const double T = axis == 0 ? rec->TCalibX : rec->TCalibY;
    const BYTE codes[4] = {plusCode, minusCode, minusCode, plusCode};
    const int saveFrame = rec->OutputLog && m_CalibLog.IsOpen();
    double along[4] = {0, 0, 0, 0};
    int done = 0;
    {
        CCcdWorkerLock lock(this);
        done = m_AutoGuide.CameraDirection;
    }
    for (int i = 0; i < 4; ++i) {
        double dx = 0, dy = 0, count = 0;
        // A move that failed has no shift to give: the axis fails rather than measure what never happened.
        if (!MoveAndCalc(rec, codes[i], T, alongX, alongY, image, &dx, &dy, &count, saveFrame)) return 0;
        rec->CoordX += dx;
        rec->CoordY += dy;
        along[i] = alongX ? dx : dy;
        Progress(this, m_AutoGuide, ++done);
    }
    if (T <= 0.0) return 0;
    *ppsPlus = (along[0] + along[3]) / (2.0 * T);
    *ppsMinus = -(along[1] + along[2]) / (2.0 * T);
    *backPlus = *backMinus = 0.0;
    return 1;
}

int CCcdCtrl::GetPpsBklsh(CCcdAutoGuide* rec, unsigned short axis, BYTE plusCode, BYTE minusCode, int alongX,
                          int alongY, CVelImage* image, double* ppsPlus, double* ppsMinus, double* backPlus,
                          double* backMinus)
{
    const double T = axis == 0 ? rec->TCalibX : rec->TCalibY;
    const int saveFrame = rec->OutputLog && m_CalibLog.IsOpen();
    int done = 0;
    {
        CCcdWorkerLock lock(this);
        done = m_AutoGuide.CameraDirection;
    }
    auto move = [&](BYTE code, double seconds, double& alongOut) {
        double dx = 0, dy = 0, count = 0;
        if (!MoveAndCalc(rec, code, seconds, alongX, alongY, image, &dx, &dy, &count, saveFrame)) return false;
        rec->CoordX += dx;
        rec->CoordY += dy;
        alongOut = alongX ? dx : dy;
        Progress(this, m_AutoGuide, ++done);
        return true;
    };
    double along = 0;
    if (!move(minusCode, kTakeUpSec, along)) return 0;
    std::vector<std::pair<double, double>> plus, minus;
    auto keep = [](std::vector<std::pair<double, double>>& series, double t, double a) {
        if (series.size() == 1 && std::fabs(a) <= kSampleMinPixels) series.clear();
        else if (std::fabs(a) > kSampleMinPixels) series.emplace_back(t, a);
    };
    for (double t = 0.0; t <= T && (plus.size() < 2 || minus.size() < 2); t += kSeriesStepSec) {
        if (!move(plusCode, t, along)) return 0;
        keep(plus, t, along);
        if (!move(minusCode, t, along)) return 0;
        keep(minus, t, along);
    }
    if (plus.size() < 2 || minus.size() < 2) {
        rec->CalibResult = kCalibBacklashSamples;
        return 0;
    }
    const double plusSlope = (plus.back().second - plus.front().second) / (plus.back().first - plus.front().first);
    const double minusSlope =
        (minus.back().second - minus.front().second) / (minus.back().first - minus.front().first);
    *ppsPlus = plusSlope;
    *ppsMinus = -minusSlope;
    *backPlus = plus.front().first - plus.front().second / plusSlope;
    *backMinus = minus.front().first - minus.front().second / minusSlope;
    if (!std::isfinite(*backPlus) || !std::isfinite(*backMinus) || *backPlus > plus.back().first ||
        *backMinus > minus.back().first)
        rec->CalibResult = kCalibBacklashSamples;
    if (*backPlus < 0.0 || *backMinus < 0.0) {
        rec->CalibResult = kCalibBacklashNegative;
        *backPlus = std::max(*backPlus, 0.0);
        *backMinus = std::max(*backMinus, 0.0);
    }
    return 1;
}

int CCcdCtrl::DoCalibrate(CCcdAutoGuide* rec, unsigned short axis, CVelImage* image, double* ppsPlus,
                          double* ppsMinus, double* backPlus, double* backMinus)
{
    const BYTE plusCode = axis == 0 ? kRaPlus : kDecPlus;
    const BYTE minusCode = axis == 0 ? kRaMinus : kDecMinus;
    const bool swapped = rec->CameraDirection & CRelayDirection::SWAP_AXES;
    const int alongX = (axis == 0) != swapped ? 1 : 0;
    const int alongY = alongX ? 0 : 1;
    if (rec->BacklashComp)
        return GetPpsBklsh(rec, axis, plusCode, minusCode, alongX, alongY, image, ppsPlus, ppsMinus, backPlus,
                           backMinus);
    return GetPps(rec, axis, plusCode, minusCode, alongX, alongY, image, ppsPlus, ppsMinus, backPlus, backMinus);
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
    work.CalibResult = kCalibOk;
    const int nX = PlannedMoves(tCalibX, work.BacklashComp);
    const int nY = PlannedMoves(tCalibY, work.BacklashComp);
    {
        CCcdWorkerLock lock(this);
        m_AutoGuide.CalibState = 1;
        m_AutoGuide.CalibResult = static_cast<BYTE>(std::min(nX + nY + 4, 255));
        m_AutoGuide.CameraDirection = 0;
    }
    auto end = [&](BYTE code, BYTE direction, bool storePosition) {
        CCcdWorkerLock lock(this);
        m_AutoGuide.CalibState = 2;
        m_AutoGuide.CalibResult = code;
        m_AutoGuide.CameraDirection = direction;
        if (storePosition) {
            m_AutoGuide.CoordX = work.CoordX;
            m_AutoGuide.CoordY = work.CoordY;
        }
        return 0;
    };

    // Direction test: does an RA pulse move the star along X or along Y?
    int alongY = 0, done = 0;
    for (int i = 0; i < 4; ++i) {
        const BYTE code = i % 2 == 0 ? kRaPlus : kRaMinus;
        double dx = 0, dy = 0, level = 0;
        if (!MoveAndCalc(&work, code, kDirectionPulseSec, 1, 1, guideImage, &dx, &dy, &level, 0))
            return end(work.CalibResult ? work.CalibResult : kCalibRaMissed, static_cast<BYTE>(done), false);
        work.CoordX += dx;
        work.CoordY += dy;
        if (std::fabs(dx) < std::fabs(dy)) ++alongY;
        Progress(this, m_AutoGuide, ++done);
    }
    BYTE direction = alongY >= 3 ? CRelayDirection::SWAP_AXES : 0;
    work.CameraDirection = direction;
    Progress(this, m_AutoGuide, 4);

    double raPlus = 0, raMinus = 0, raBackPlus = 0, raBackMinus = 0;
    if (!DoCalibrate(&work, 0, guideImage, &raPlus, &raMinus, &raBackPlus, &raBackMinus))
        return end(work.CalibResult ? work.CalibResult : kCalibRaMissed, direction, true);
    Progress(this, m_AutoGuide, nX + 4);
    work.CameraDirection = direction;
    double decPlus = 0, decMinus = 0, decBackPlus = 0, decBackMinus = 0;
    if (!DoCalibrate(&work, 1, guideImage, &decPlus, &decMinus, &decBackPlus, &decBackMinus))
        return end(work.CalibResult ? work.CalibResult : kCalibDecMissed, direction, true);
    Progress(this, m_AutoGuide, nX + nY + 4);

    auto signs = [&](double& plus, double& minus, BYTE bit, BYTE code) {
        if (plus >= 0 && minus >= 0) return true;
        if (plus < 0 && minus < 0) {
            plus = -plus;
            minus = -minus;
            direction |= bit;
            return true;
        }
        end(code, direction, true);
        return false;
    };
    if (!signs(raPlus, raMinus, CRelayDirection::REVERSE_RA, kCalibRaSigns)) return 0;
    {
        CCcdWorkerLock lock(this);
        m_AutoGuide.PpsRAplus = raPlus;
        m_AutoGuide.PpsRAminus = raMinus;
    }
    if (!signs(decPlus, decMinus, CRelayDirection::REVERSE_DEC, kCalibDecSigns)) return 0;
    CCcdWorkerLock lock(this);
    CCcdAutoGuide& g = m_AutoGuide;
    g.PpsDECplus = decPlus;
    g.PpsDECminus = decMinus;
    g.BacklashRAplus = std::max(raBackPlus, 0.0);
    g.BacklashRAminus = std::max(raBackMinus, 0.0);
    g.BacklashDECplus = std::max(decBackPlus, 0.0);
    g.BacklashDECminus = std::max(decBackMinus, 0.0);
    g.CameraDirection = direction;
    g.CoordX = work.CoordX;
    g.CoordY = work.CoordY;
    g.Count = work.Count;
    g.CalibResult = work.CalibResult;
    g.CalibState = 2;
    return 1;
}

#include "AOGuideLoop.h"

namespace {

// Half size of the tracking box per the record's TrackBox.
int TrackHalf(int trackBox)
{
    switch (trackBox) {
    case 0: return 2;
    case 1: return 4;
    case 2: return 8;
    default: return 50;
    }
}

}  // namespace

void CAOGuideLoop::Start(const CCcdAutoGuide& g, const CCcdCamera& guideChip, int retries)
{
    m_pSolver = std::make_unique<CAOTiltSolver>(g, guideChip);
    m_State = TRACK;
    m_nOutOfBand = 0;
    ClearHistory();
    Rearm(retries, 1);
}

CAOGuideLoop::Status CAOGuideLoop::GetStatus() const
{
    Status s;
    s.state = m_State;
    s.retriesLeft = m_nRetriesLeft;
    s.outOfBand = m_nOutOfBand;
    s.lastResult = m_byLastResult;
    s.frames = m_nFrames;
    return s;
}

CGuideVerdict CAOGuideLoop::Feed(const CGuideStar& star, const CCcdAutoGuide& g, const CRelayDirection& map)
{
    return Noted(m_State == ACQUIRE ? OnAcquire(star, g) : OnTrack(star, g, map));
}

CGuideVerdict CAOGuideLoop::OnAcquire(const CGuideStar& star, const CCcdAutoGuide& g)
{
    CGuideVerdict v;
    if (!star.framed || !star.found) {
        v.measured = 0;
        v.result = RESULT_LOST;
        v.next = CGuideVerdict::STOP;
        return v;
    }
    v.referenced = 1;
    v.hasPosition = 1;
    v.x = star.x;
    v.y = star.y;
    v.countPercent = g.CountPercent;
    v.result = g.GuideResult;
    // The guide box: the tracking box around the star, within the chip.
    const int half = TrackHalf(g.TrackBox);
    const int x = static_cast<int>(star.x + 0.5), y = static_cast<int>(star.y + 0.5);
    const CRect box(x - half, y - half, x + half, y + half);
    const CRect chip = g.ReadRect;
    v.narrowed = 1;
    v.readRect.IntersectRect(&box, &chip);
    m_State = TRACK;
    return v;
}

CGuideVerdict CAOGuideLoop::OnTrack(const CGuideStar& star, const CCcdAutoGuide& g, const CRelayDirection& map)
{
    CGuideVerdict v;
    --m_nRetriesLeft;
    auto failed = [&](BYTE result) {
        v.measured = 0;
        v.result = result;
        v.next = m_nRetriesLeft > 0 ? CGuideVerdict::RETRY : CGuideVerdict::STOP;
        return v;
    };
    if (!star.framed) {
        // No guide box this step: it counts as a failed measurement (nothing is logged).
        return failed(Missed(RESULT_LOST));
    }
    CString line;
    if (!Usable(star, g, line, v)) return failed(v.result);
    const double dX = star.x - g.RefX, dY = star.y - g.RefY;
    CString part;
    part.Format(", %f, %f", dX, dY);
    line += part;
    int tx = g.TiltX, ty = g.TiltY;
    const int solved = m_pSolver ? m_pSolver->Solve(dX, dY, &tx, &ty, g.AORate) : 0;
    part.Format(", %d, %d, %d", tx, ty, 1);
    line += part;
    int measured = 1;
    if (solved) {
        v.tilt = 1;
        v.tiltX = tx;
        v.tiltY = ty;
    } else if (++m_nOutOfBand >= kHandOverCount) {
        // Every eighth tilt out of the band hands the offset to the mount.
        m_nOutOfBand = 0;
        measured = RelayPulses(g, map, dX, dY, false, false, line, v);
    }
    v.log += line + "\n";
    Measured(star, v);
    if (!measured) {
        // The hand-over broke the relay limits: the star was measured, the step still failed.
        v.measured = 0;
        v.next = m_nRetriesLeft > 0 ? CGuideVerdict::RETRY : CGuideVerdict::STOP;
    }
    return v;
}

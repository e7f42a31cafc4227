/*
 * Judges each guide frame in one of two states: ACQUIRE takes the first star found as the new
 * reference, and TRACK turns the offset from the reference into relay pulses. Feed routes the
 * frame and records every verdict through Noted. Failed attempts use up a shared retry count,
 * which EndCycle refills.
 */
#include "RelayGuideLoop.h"

void CRelayGuideLoop::Start(int retries)
{
    *this = CRelayGuideLoop();
    Rearm(retries, 1);
}

void CRelayGuideLoop::Resume(int retries, int resetRetries)
{
    // The frame count and the last result live on, unlike after Start.
    m_State = ACQUIRE;
    Rearm(retries, resetRetries);
}

void CRelayGuideLoop::EndCycle(BYTE result, int retries)
{
    // After RESULT_RETRY the count stays as it is; refilling it would let a lost star be retried
    // without end.
    if (result != RESULT_RETRY) m_nRetriesLeft = retries;
}

CRelayGuideLoop::Status CRelayGuideLoop::GetStatus() const
{
    Status s;
    s.state = m_State;
    s.retriesLeft = m_nRetriesLeft;
    s.relayBits = m_byRelayBits;
    s.lastResult = m_byLastResult;
    s.frames = m_nFrames;
    return s;
}

CGuideVerdict CRelayGuideLoop::Feed(const CGuideStar& star, const CCcdAutoGuide& g, const CRelayDirection& map)
{
    if (!star.framed) return Noted(NoFrame());
    if (m_State == ACQUIRE) return Noted(OnAcquire(star));
    return Noted(OnTrack(star, g, map));
}

CGuideVerdict CRelayGuideLoop::NoFrame()
{
    // No frame this attempt: retry like a measurement that failed, or give up.
    CGuideVerdict v;
    v.measured = 0;
    --m_nRetriesLeft;
    v.result = Missed(RESULT_LOST);
    v.next = v.result == RESULT_RETRY ? CGuideVerdict::RETRY : CGuideVerdict::STOP;
    return v;
}

CGuideVerdict CRelayGuideLoop::OnAcquire(const CGuideStar& star)
{
    CGuideVerdict v;
    if (!star.found) {
        // No star to lock on: the reference stays where it was and the cycle tries again.
        v.measured = 0;
        --m_nRetriesLeft;
        v.result = Missed(RESULT_LOST);
        v.next = v.result == RESULT_RETRY ? CGuideVerdict::RETRY : CGuideVerdict::STOP;
        return v;
    }
    Measured(star, v);
    v.referenced = 1;
    m_State = TRACK;
    return v;
}

CGuideVerdict CRelayGuideLoop::OnTrack(const CGuideStar& star, const CCcdAutoGuide& g, const CRelayDirection& map)
{
    CGuideVerdict v;
    // The attempt is charged before the star is judged, so Missed sees what is left: with 3
    // retries, failures give RETRY, RETRY, then STOP.
    --m_nRetriesLeft;
    CString line;
    auto failed = [&](BYTE result) {
        v.measured = 0;
        v.result = result;
        v.next = m_nRetriesLeft > 0 ? CGuideVerdict::RETRY : CGuideVerdict::STOP;
        return v;
    };
    if (!Usable(star, g, line, v)) return failed(v.result);
    const double dX = star.x - g.RefX, dY = star.y - g.RefY;
    CString part;
    part.Format(", %f, %f", dX, dY);
    line += part;
    // An offset beyond the limits returns before a pulse is set in the verdict.
    if (!RelayPulses(g, map, dX, dY, true, true, line, v)) {
        v.log += line + "\n";
        return failed(Missed(RESULT_OVER_LIMIT));
    }
    v.log += line + "\n";
    Measured(star, v);
    return v;
}

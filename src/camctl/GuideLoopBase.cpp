#include "GuideLoopBase.h"

#include <cmath>

void CGuideLoopBase::Rearm(int retries, int resetRetries)
{
    m_byRelayBits = CRelayPulse::START_DIRECTION_BITS;
    if (resetRetries) m_nRetriesLeft = retries;
}

int CGuideLoopBase::Usable(const CGuideStar& star, const CCcdAutoGuide& g, CString& line, CGuideVerdict& v) const
{
    if (!star.found) {
        // A centroid that is not there is never measured: the attempt counts as a lost star.
        v.log.Format("Guide star not found: (gx,gy) = (%f,%f)\n", 0.0, 0.0);
        v.result = Missed(RESULT_LOST);
        return 0;
    }
    line.Format("%f, %f, %f", star.x, star.y, star.level);
    if (g.CountLimit * g.RefCount > star.level) {
        v.log = line + "\n";
        v.result = Missed(RESULT_LOST);
        return 0;
    }
    v.hasLevel = 1;
    v.level = star.level;
    return 1;
}

int CGuideLoopBase::RelayPulses(const CCcdAutoGuide& g, const CRelayDirection& map, double dX, double dY,
                                bool withLimits, bool logTimes, CString& line, CGuideVerdict& v)
{
    CRelayPulseTimes t;
    CString limitLine;
    const int ok = CRelayPulse::GetRelayTime(g, map, m_byRelayBits, dX, dY, &t, &limitLine);
    v.log += limitLine;
    if (logTimes) {
        CString part;
        part.Format(", %f, %f", t.txNoBack, t.tyNoBack);
        line += part;
    }
    if (!ok && withLimits) return 0;
    const bool outside = std::fabs(dX) > g.SenseX || std::fabs(dY) > g.SenseY;
    // A rejected offset of the AO hand-over carries no usable times (a rate that is not positive).
    const bool usable = std::isfinite(t.tRAplus + t.tRAminus + t.tDECplus + t.tDECminus);
    if ((outside || !withLimits) && usable) {
        CString part;
        part.Format(", COMPED, %f, %f, %f, %f", t.tRAplus, t.tRAminus, t.tDECplus, t.tDECminus);
        line += part;
        v.pulse = 1;
        v.raPlus = t.tRAplus;
        v.raMinus = t.tRAminus;
        v.decPlus = g.XOnly ? 0.0 : t.tDECplus;
        v.decMinus = g.XOnly ? 0.0 : t.tDECminus;
        // A pulse that does not go out stops guiding, and the next start or resume re-arms the bits.
        m_byRelayBits = CRelayPulse::UpdateDirectionBits(m_byRelayBits, t.relayX, t.relayY, g.XOnly);
    }
    return ok;
}

void CGuideLoopBase::Measured(const CGuideStar& star, CGuideVerdict& v)
{
    v.hasPosition = 1;
    v.x = star.x;
    v.y = star.y;
    v.countPercent = Percent(star.level);
    v.result = RESULT_GOOD;
}

CGuideVerdict CGuideLoopBase::Noted(const CGuideVerdict& v)
{
    ++m_nFrames;
    m_byLastResult = v.result;
    return v;
}

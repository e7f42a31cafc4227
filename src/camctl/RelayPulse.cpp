/*
 * Turns a star offset in pixels into pulse times for the guide relays and tells whether the offset
 * lies within the record's limits. GetRelayTime lets the direction map pick a relay for each chip
 * axis by the offset's sign, and Pulse looks up that relay's rate and backlash and stores its
 * time. UpdateDirectionBits then works the pulsed relays into the direction bits, which the caller
 * keeps and hands to the next call, because a drive reversal is recognised from them alone.
 */
#include "RelayPulse.h"

#include <cmath>

namespace {

struct RelayModel {
    double ppsPixelsPerSecond;
    double backlashSeconds;
    bool ra;
    bool plus;
    BYTE bit;
};

// A code that is none of the three named ones is taken as DEC minus.
RelayModel ModelOf(const CCcdAutoGuide& g, int code)
{
    switch (code) {
    case CRelayDirection::RA_PLUS: return {g.PpsRAplus, g.BacklashRAplus, true, true, CRelayPulse::BIT_RA_PLUS};
    case CRelayDirection::RA_MINUS:
        return {g.PpsRAminus, g.BacklashRAminus, true, false, CRelayPulse::BIT_RA_MINUS};
    case CRelayDirection::DEC_PLUS:
        return {g.PpsDECplus, g.BacklashDECplus, false, true, CRelayPulse::BIT_DEC_PLUS};
    default: return {g.PpsDECminus, g.BacklashDECminus, false, false, CRelayPulse::BIT_DEC_MINUS};
    }
}

double& TimeSlot(CRelayPulseTimes& t, BYTE bit)
{
    switch (bit) {
    case CRelayPulse::BIT_RA_PLUS: return t.tRAplus;
    case CRelayPulse::BIT_RA_MINUS: return t.tRAminus;
    case CRelayPulse::BIT_DEC_PLUS: return t.tDECplus;
    default: return t.tDECminus;
    }
}

struct AxisPulse {
    double driftSeconds = 0.0;   // without backlash
    double timeLimitSeconds = 0.0;
    double pixelLimit = 0.0;
    bool finite = true;          // false: rate not positive or offset undefined, no pulse
    double pps = 0.0;
};

// Pulse for one offset along one chip axis; stores the relay's time and bit.
AxisPulse Pulse(const CCcdAutoGuide& g, int code, BYTE directionBits, double offset, CRelayPulseTimes& out,
                BYTE& relayBit)
{
    const RelayModel relay = ModelOf(g, code);
    AxisPulse axis;
    axis.pps = relay.ppsPixelsPerSecond;
    // The limits follow the drive, not the chip axis: when the map sends the X offset to a DEC
    // relay, the Y limits apply to it.
    axis.timeLimitSeconds = relay.ra ? g.TMaxMoveX : g.TMaxMoveY;
    axis.pixelLimit = relay.ra ? g.MaxSenseX : g.MaxSenseY;
    relayBit = relay.bit;

    // A rate of 0 makes this infinite, or NaN for a zero offset; the test below catches both, and
    // its negated comparison also catches a NaN rate.
    const double drift = std::fabs(offset) / relay.ppsPixelsPerSecond;
    if (!(relay.ppsPixelsPerSecond > 0.0) || !std::isfinite(drift)) {
        axis.finite = false;
        TimeSlot(out, relay.bit) = 0.0;
        return axis;
    }
    axis.driftSeconds = drift;

    const BYTE lastPlusBit = relay.ra ? CRelayPulse::LAST_RA_PLUS : CRelayPulse::LAST_DEC_PLUS;
    const bool lastPlus = (directionBits & lastPlusBit) != 0;
    // With direction bits 3 both drives last ran plus, so a minus relay is a reversal and a plus
    // relay is not.
    const bool reversal = relay.plus ? !lastPlus : lastPlus;
    const double backlash = (g.BacklashComp && reversal) ? relay.backlashSeconds : 0.0;
    const double backlashFactor = relay.ra ? g.BacklashAggressiveX : g.BacklashAggressiveY;
    const double driftFactor = relay.ra ? g.AggressiveX : g.AggressiveY;
    // For example 6 px at 3 px/s is 2 s of drift; with a drift factor of 0.5 and 0.4 s of backlash
    // at factor 1 the pulse lasts 1.4 s.
    TimeSlot(out, relay.bit) = backlash * backlashFactor + drift * driftFactor;
    return axis;
}

}  // namespace

int CRelayPulse::GetRelayTime(const CCcdAutoGuide& guide, const CRelayDirection& map, BYTE directionBits,
                              double dX, double dY, CRelayPulseTimes* out, CString* limitLine)
{
    CRelayPulseTimes t;
    // An offset of 0 counts as plus.
    const AxisPulse x = Pulse(guide, dX < 0 ? map.GetXMinus() : map.GetXPlus(), directionBits, dX, t, t.relayX);
    const AxisPulse y = Pulse(guide, dY < 0 ? map.GetYMinus() : map.GetYPlus(), directionBits, dY, t, t.relayY);
    t.txNoBack = x.driftSeconds;
    t.tyNoBack = y.driftSeconds;
    if (out) *out = t;

    CString line;
    int within = 1;
    if (!x.finite) {
        line.Format("fPps = %f, fdxabs = %f, no finite pulse time, retry...\n", x.pps, std::fabs(dX));
        within = 0;
    } else if (!y.finite) {
        line.Format("fPps = %f, fdyabs = %f, no finite pulse time, retry...\n", y.pps, std::fabs(dY));
        within = 0;
    } else if (guide.IsMaxInSecond) {
        // The limit is held against the plain drift time, so 4 s fails a limit of 3 s even if
        // aggressiveness would halve the pulse. A time equal to the limit passes.
        if (t.txNoBack > x.timeLimitSeconds) {
            line.Format("ftxNoBack = %f, fMaxTimeX = %f, ftxNoBack > fMaxTimeX, retry...\n", t.txNoBack,
                        x.timeLimitSeconds);
            within = 0;
        } else if (t.tyNoBack > y.timeLimitSeconds) {
            line.Format("ftyNoBack = %f, fMaxTimeY = %f, ftyNoBack > fMaxTimeY, retry...\n", t.tyNoBack,
                        y.timeLimitSeconds);
            within = 0;
        }
    } else {
        if (std::fabs(dX) > x.pixelLimit) {
            line.Format("fdxabs = %f, fMaxPixelX = %f, fdxabs > fMaxPixelX, retry...\n", std::fabs(dX),
                        x.pixelLimit);
            within = 0;
        } else if (std::fabs(dY) > y.pixelLimit) {
            line.Format("fdyabs = %f, fMaxPixelY = %f, fdyabs > fMaxPixelY, retry...\n", std::fabs(dY),
                        y.pixelLimit);
            within = 0;
        }
    }
    if (limitLine) *limitLine = line;
    return within;
}

BYTE CRelayPulse::UpdateDirectionBits(BYTE bits, BYTE relayX, BYTE relayY, int xOnly)
{
    // Bits 3 with RA minus and DEC plus become 1: the RA bit is cleared and the DEC bit stays set.
    for (BYTE relay : {relayX, relayY}) {
        switch (relay) {
        case BIT_RA_PLUS: bits |= LAST_RA_PLUS; break;
        case BIT_RA_MINUS: bits &= static_cast<BYTE>(~LAST_RA_PLUS); break;
        case BIT_DEC_PLUS:
            if (!xOnly) bits |= LAST_DEC_PLUS;
            break;
        case BIT_DEC_MINUS:
            if (!xOnly) bits &= static_cast<BYTE>(~LAST_DEC_PLUS);
            break;
        default: break;
        }
    }
    return bits;
}

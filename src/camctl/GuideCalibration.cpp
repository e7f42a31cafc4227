/*
 * Runs a relay calibration as a chain of states, each of which asks for one relay move and handles
 * its measurement. Feed passes the measurement to the handler of the current state; the handler
 * adds the shift through Advance, then asks for the next move or closes the axis. BeginAxis and
 * EndAxis take RA first and DEC second, and Finish turns the signs of the rates into direction
 * bits. A move that failed ends the run at once through Fail, so a new attempt has to begin with
 * Start.
 */
#include "GuideCalibration.h"

#include <algorithm>
#include <cmath>

#include "RelayDirection.h"

namespace {

constexpr double kDirectionPulseSec = 10.0;
constexpr double kTakeUpSec = 10.0;
constexpr double kSeriesStepSec = 2.5;
constexpr double kSampleMinPixels = 1.0;

// A series keeps the moves that shifted the star by more than a pixel; a first sample that the next move
// does not confirm is dropped again.
void Keep(std::vector<std::pair<double, double>>& series, double t, double along)
{
    // With one sample kept, a next shift of 0.4 pixels clears the series, since the first was
    // probably a stray jump. With two or more kept, a small shift is just skipped.
    if (series.size() == 1 && std::fabs(along) <= kSampleMinPixels) series.clear();
    else if (std::fabs(along) > kSampleMinPixels) series.emplace_back(t, along);
}

// Needs two samples. Their times differ by at least one series step, so the divisor is not zero.
double Slope(const std::vector<std::pair<double, double>>& s)
{
    return (s.back().second - s.front().second) / (s.back().first - s.front().first);
}

}  // namespace

int CGuideCalibration::PlannedMoves(double tCalib, int backlashComp)
{
    // A backlash series needs one take-up move and a pair of pulses for each length from 0 in
    // steps of 2.5 s (0.4 is 1 / 2.5). For 10 s the lengths are 0, 2.5, 5, 7.5 and 10, so 2 x 5 +
    // 1 = 11 moves. This is an upper bound, as the series may end early.
    return backlashComp ? static_cast<int>(2.0 * (0.4 * tCalib + 1.0) + 1.0) : 4;
}

void CGuideCalibration::Start(double tCalibX, double tCalibY, int backlashComp, double x, double y, double count)
{
    *this = CGuideCalibration();
    m_dTCalibX = tCalibX;
    m_dTCalibY = tCalibY;
    m_bBacklash = backlashComp;
    m_nPlannedX = PlannedMoves(tCalibX, backlashComp);
    m_nPlannedY = PlannedMoves(tCalibY, backlashComp);
    m_dX = x;
    m_dY = y;
    m_dCount = count;
    m_State = DIRECTION_TEST;
    Ask(RELAY_RA_PLUS, kDirectionPulseSec, 1, 1, 0);
}

CGuideCalibration::Status CGuideCalibration::GetStatus() const
{
    Status s;
    s.state = m_State;
    s.axis = m_nAxis;
    s.movesDone = m_nMovesDone;
    // The 4 are the direction-test moves: with 11 moves planned for each axis the total is 26.
    s.movesPlanned = m_nPlannedX + m_nPlannedY + 4;
    return s;
}

void CGuideCalibration::Feed(const CGuideCalibMeasurement& m)
{
    switch (m_State) {
    case DIRECTION_TEST: OnDirectionTest(m); break;
    case AXIS_PULSES: OnAxisPulses(m); break;
    case AXIS_TAKE_UP: OnAxisTakeUp(m); break;
    case AXIS_SERIES_PLUS: OnAxisSeries(m, true); break;
    case AXIS_SERIES_MINUS: OnAxisSeries(m, false); break;
    // A measurement fed after the end changes nothing.
    case DONE: break;
    }
}

// ---- the states ----

void CGuideCalibration::OnDirectionTest(const CGuideCalibMeasurement& m)
{
    m_byResult = m.result;
    if (!m.moved) {
        // The test ends with the moves done in place of a direction.
        Fail(m_byResult ? m_byResult : static_cast<BYTE>(CALIB_RA_MISSED), static_cast<BYTE>(m_nMovesDone), false);
        return;
    }
    Advance(m);
    if (std::fabs(m.dx) < std::fabs(m.dy)) ++m_nAlongY;
    if (++m_nStep < 4) {
        Ask(m_nStep % 2 == 0 ? RELAY_RA_PLUS : RELAY_RA_MINUS, kDirectionPulseSec, 1, 1, 0);
        return;
    }
    // Three of the four moves must go more along Y than X; a tie of two and two leaves the axes
    // unswapped.
    m_byDirection = m_nAlongY >= 3 ? CRelayDirection::SWAP_AXES : 0;
    m_nMovesDone = 4;
    BeginAxis(0);
}

void CGuideCalibration::OnAxisPulses(const CGuideCalibMeasurement& m)
{
    m_byResult = m.result;
    // A move that failed has no shift to give: the axis fails rather than measure what never happened.
    if (!m.moved) return FailAxis();
    // The shift keeps its sign, because the rates and later the reversal of the drive are read
    // from it.
    m_dAlong[m_nStep] = Advance(m);
    if (++m_nStep < 4) {
        const BYTE relay = m_nStep == 3 ? PlusRelay() : MinusRelay();
        Ask(relay, AxisTime(), m_bAlongX, !m_bAlongX, 1);
        return;
    }
    const double T = AxisTime();
    if (T <= 0.0) return FailAxis();
    // Each rate averages two pulses, in pixels per second. With T = 10 and shifts 20, -19, -21, 20
    // both rates are 40 / 20 = 2; the minus rate is negated so that a drive that is not reversed
    // gives two positive rates.
    m_dPps[m_nAxis][0] = (m_dAlong[0] + m_dAlong[3]) / (2.0 * T);
    m_dPps[m_nAxis][1] = -(m_dAlong[1] + m_dAlong[2]) / (2.0 * T);
    m_dBack[m_nAxis][0] = m_dBack[m_nAxis][1] = 0.0;
    EndAxis();
}

void CGuideCalibration::OnAxisTakeUp(const CGuideCalibMeasurement& m)
{
    m_byResult = m.result;
    if (!m.moved) return FailAxis();
    // The take-up shift moves the known star position but is no sample, as it holds an unknown
    // part of the backlash.
    Advance(m);
    m_Plus.clear();
    m_Minus.clear();
    m_dSeriesTime = 0.0;
    NextSeriesPulse();
}

void CGuideCalibration::OnAxisSeries(const CGuideCalibMeasurement& m, bool plus)
{
    m_byResult = m.result;
    if (!m.moved) return FailAxis();
    // Plus and minus pulses of one length alternate, so each pulse reverses the one before and has
    // to cross the backlash again. That is what lets NextSeriesPulse read the backlash from the
    // samples.
    Keep(plus ? m_Plus : m_Minus, m_dSeriesTime, Advance(m));
    if (plus) {
        m_State = AXIS_SERIES_MINUS;
        Ask(MinusRelay(), m_dSeriesTime, m_bAlongX, !m_bAlongX, 1);
        return;
    }
    m_dSeriesTime += kSeriesStepSec;
    NextSeriesPulse();
}

// ---- helpers ----

double CGuideCalibration::Advance(const CGuideCalibMeasurement& m)
{
    m_dX += m.dx;
    m_dY += m.dy;
    m_dCount = m.level;
    ++m_nMovesDone;
    return m_bAlongX ? m.dx : m.dy;
}

// NextMove() returns a reference to this one object, so a move held by reference changes during
// Feed.
void CGuideCalibration::Ask(BYTE relay, double seconds, int searchX, int searchY, int axisMove)
{
    m_Move.relay = relay;
    m_Move.seconds = seconds;
    m_Move.searchX = searchX;
    m_Move.searchY = searchY;
    m_Move.axisMove = axisMove;
}

void CGuideCalibration::BeginAxis(int axis)
{
    m_nAxis = axis;
    const bool swapped = (m_byDirection & CRelayDirection::SWAP_AXES) != 0;
    // RA is measured along X unless the axes are swapped, and DEC along the other axis.
    m_bAlongX = (axis == 0) != swapped ? 1 : 0;
    m_nStep = 0;
    if (m_bBacklash) {
        m_State = AXIS_TAKE_UP;
        Ask(MinusRelay(), kTakeUpSec, m_bAlongX, !m_bAlongX, 1);
    } else {
        m_State = AXIS_PULSES;
        std::fill(std::begin(m_dAlong), std::end(m_dAlong), 0.0);
        Ask(PlusRelay(), AxisTime(), m_bAlongX, !m_bAlongX, 1);
    }
}

void CGuideCalibration::NextSeriesPulse()
{
    // Pulses go on until both series hold two samples or the length passes the calibration time of
    // the axis.
    if (m_dSeriesTime <= AxisTime() && (m_Plus.size() < 2 || m_Minus.size() < 2)) {
        m_State = AXIS_SERIES_PLUS;
        Ask(PlusRelay(), m_dSeriesTime, m_bAlongX, !m_bAlongX, 1);
        return;
    }
    if (m_Plus.size() < 2 || m_Minus.size() < 2) {
        m_byResult = CALIB_BACKLASH_SAMPLES;
        return FailAxis();
    }
    const double plusSlope = Slope(m_Plus), minusSlope = Slope(m_Minus);
    double& backPlus = m_dBack[m_nAxis][0];
    double& backMinus = m_dBack[m_nAxis][1];
    m_dPps[m_nAxis][0] = plusSlope;
    m_dPps[m_nAxis][1] = -minusSlope;
    // The backlash is the pulse length at which the fitted line crosses zero shift. Samples of 6
    // pixels at 5 s and 11 pixels at 7.5 s give a slope of 2 and a backlash of 5 - 6 / 2 = 2 s.
    backPlus = m_Plus.front().first - m_Plus.front().second / plusSlope;
    backMinus = m_Minus.front().first - m_Minus.front().second / minusSlope;
    // A zero slope gives no finite crossing, and shifts that shrink with longer pulses put it past
    // the last sample: 6 pixels at 5 s and 3 at 7.5 s cross at 10 s.
    if (!std::isfinite(backPlus) || !std::isfinite(backMinus) || backPlus > m_Plus.back().first ||
        backMinus > m_Minus.back().first)
        m_byResult = CALIB_BACKLASH_SAMPLES;
    if (backPlus < 0.0 || backMinus < 0.0) {
        m_byResult = CALIB_BACKLASH_NEGATIVE;
        backPlus = std::max(backPlus, 0.0);
        backMinus = std::max(backMinus, 0.0);
    }
    EndAxis();
}

void CGuideCalibration::EndAxis()
{
    if (m_nAxis == 0) {
        // A series may end early, so the count jumps to the planned figure to keep the progress in
        // step.
        m_nMovesDone = m_nPlannedX + 4;
        BeginAxis(1);
        return;
    }
    m_nMovesDone = m_nPlannedX + m_nPlannedY + 4;
    Finish();
}

void CGuideCalibration::FailAxis()
{
    const BYTE missed = m_nAxis == 0 ? CALIB_RA_MISSED : CALIB_DEC_MISSED;
    // A move can fail with result 0; the missed code of the axis then stands in, so that a failure
    // does not read as CALIB_OK.
    Fail(m_byResult ? m_byResult : missed, m_byDirection, true);
}

void CGuideCalibration::Finish()
{
    // Both rates of an axis negative: the drive is reversed; opposite signs: the axis is unusable.
    auto signs = [&](int axis, BYTE bit, BYTE code) {
        double& plus = m_dPps[axis][0];
        double& minus = m_dPps[axis][1];
        // A rate of zero counts as positive here.
        if (plus >= 0 && minus >= 0) return true;
        if (plus < 0 && minus < 0) {
            plus = -plus;
            minus = -minus;
            m_byDirection |= bit;
            return true;
        }
        Fail(code, m_byDirection, true);
        return false;
    };
    if (!signs(0, CRelayDirection::REVERSE_RA, CALIB_RA_SIGNS)) return;
    m_bRaRates = 1;
    if (!signs(1, CRelayDirection::REVERSE_DEC, CALIB_DEC_SIGNS)) return;
    for (auto& axis : m_dBack)
        for (double& b : axis) b = std::max(b, 0.0);
    m_State = DONE;
    m_bSucceeded = 1;
    m_bHasPosition = 1;
}

void CGuideCalibration::Fail(BYTE code, BYTE direction, bool withPosition)
{
    m_State = DONE;
    m_bSucceeded = 0;
    m_byResult = code;
    m_byDirection = direction;
    m_bHasPosition = withPosition ? 1 : 0;
}

/*
 * These models simulate an exposure timer, a cooler, a filter wheel and a one-star sky, working
 * only from the times their callers pass in. The timer and the wheel store time stamps and work
 * out their state when asked, whereas the cooler moves its temperature forward on each Set or
 * Status. The sky adds three parts when sampled: a stored position that pulses change, motion
 * computed from the time since the first SetTime, and the tilt shift. SetTime therefore has to
 * come before RenderLine for drift to show.
 */
#include "SbigSimModels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// ---- exposure timer ----

void CSbigExposureTimer::Start(std::int64_t nowMs, std::uint32_t hundredths, bool dark)
{
    m_bRunning = true;
    m_bDark = dark;
    m_nStartMs = nowMs;
    m_nLengthMs = static_cast<std::int64_t>(hundredths) * 10;
}

std::uint16_t CSbigExposureTimer::State(std::int64_t nowMs) const
{
    // Completion is not stored: a finished exposure keeps answering complete until End or a new
    // Start. A length of 250 hundredths completes 2500 ms after the start.
    if (!m_bRunning) return CS_IDLE;
    if (m_bNeverFinish || nowMs - m_nStartMs < m_nLengthMs) return CS_INTEGRATING;
    return CS_INTEGRATION_COMPLETE;
}

double CSbigExposureTimer::OpenSeconds(std::int64_t nowMs) const
{
    if (!m_bRunning) return 0.0;
    // An exposure that never finishes goes on collecting past its set length, so only the normal
    // case is capped.
    const std::int64_t open = m_bNeverFinish ? nowMs - m_nStartMs : std::min(nowMs - m_nStartMs, m_nLengthMs);
    return std::max<std::int64_t>(open, 0) / 1000.0;
}

// ---- cooler ----

CSbigCooler::CSbigCooler(double ambientCcdAd, std::uint16_t ambientAd)
    : m_dAmbientCcdAd(ambientCcdAd), m_nAmbientAd(ambientAd), m_dCcdAd(ambientCcdAd)
{
}

bool CSbigCooler::Set(std::int64_t nowMs, std::uint16_t regulation, std::uint16_t value)
{
    if (regulation > REGULATION_OVERRIDE) return false;
    // The time up to now must be credited to the old target before the regulation changes.
    Advance(nowMs);
    m_nRegulation = regulation;
    if (regulation == REGULATION_ON) m_nSetpoint = std::min<std::uint16_t>(value, 4095);
    if (regulation == REGULATION_OVERRIDE) m_nFixedPower = std::min<std::uint16_t>(value, 255);
    return true;
}

double CSbigCooler::TargetAd() const
{
    // With the default ambient of 1200 the coldest reading is 1200 + 255 * 8 = 3240, so a set
    // point of 4000 is held at 3240 and one of 1000 at 1200.
    const double coldest = m_dAmbientCcdAd + 255.0 * kAdPerPowerUnit;
    switch (m_nRegulation) {
    case REGULATION_ON: return std::clamp(static_cast<double>(m_nSetpoint), m_dAmbientCcdAd, coldest);
    case REGULATION_OVERRIDE: return m_dAmbientCcdAd + m_nFixedPower * kAdPerPowerUnit;
    default: return m_dAmbientCcdAd;
    }
}

std::uint16_t CSbigCooler::Power() const
{
    if (m_nRegulation == REGULATION_OVERRIDE) return m_nFixedPower;
    if (m_nRegulation == REGULATION_OFF) return 0;
    const double held = (m_dCcdAd - m_dAmbientCcdAd) / kAdPerPowerUnit;
    // Still pulling down: full power; holding: what the temperature needs.
    if (m_dCcdAd + 0.5 < TargetAd()) return 255;
    return static_cast<std::uint16_t>(std::clamp(held, 0.0, 255.0));
}

void CSbigCooler::Advance(std::int64_t nowMs)
{
    // The first call, or a clock that has stepped back, only sets the reference time; the
    // temperature stays put.
    if (m_nLastMs < 0 || nowMs < m_nLastMs) {
        m_nLastMs = nowMs;
        return;
    }
    const double step = kAdPerSecond * static_cast<double>(nowMs - m_nLastMs) / 1000.0;
    const double target = TargetAd();
    // The min and max stop the step at the target, so a long gap between calls cannot overshoot.
    // From 1200 to 1600 takes 10 s at 40 per second.
    if (m_dCcdAd < target) m_dCcdAd = std::min(target, m_dCcdAd + step);
    else m_dCcdAd = std::max(target, m_dCcdAd - step);
    m_nLastMs = nowMs;
}

void CSbigCooler::Settle() { m_dCcdAd = TargetAd(); }

QueryTemperatureStatusResults CSbigCooler::Status(std::int64_t nowMs)
{
    Advance(nowMs);
    QueryTemperatureStatusResults r{};
    // Fixed power reports enabled as 0 even though the power may be above zero.
    r.enabled = m_nRegulation == REGULATION_ON ? 1 : 0;
    r.ccdSetpoint = m_nSetpoint;
    r.power = Power();
    r.ccdThermistor = static_cast<std::uint16_t>(std::lround(std::clamp(m_dCcdAd, 0.0, 4095.0)));
    r.ambientThermistor = m_nAmbientAd;
    return r;
}

// ---- filter wheel ----

CSbigFilterWheel::CSbigFilterWheel(std::uint16_t model, int slots) : m_nModel(model), m_nSlots(slots) {}

CfwResults CSbigFilterWheel::Command(std::int64_t nowMs, const CfwParams& params)
{
    CfwResults r{};
    r.cfwModel = params.cfwModel;
    if (m_nModel == CFWSEL_UNKNOWN || params.cfwModel != m_nModel) {
        r.cfwError = CFWE_BAD_MODEL;
        return r;
    }
    if (params.cfwCommand == CFWC_GOTO) {
        const std::uint32_t slot = params.cfwParam1;
        if (slot > static_cast<std::uint32_t>(m_nSlots)) {
            r.cfwError = CFWE_BAD_COMMAND;
            return r;
        }
        if (nowMs < m_nBusyUntilMs) {
            r.cfwError = CFWE_BUSY;
            return r;
        }
        // A go-to without a slot leaves the wheel at rest where it is and answers as a query does.
        if (slot != 0) {
            // The turn is timed from the old position, so this precedes the assignment below. Slot
            // 1 to 4 takes 3 * 300 = 900 ms; the wheel does not wrap, so 5 to 1 takes 1200 ms.
            m_nBusyUntilMs = nowMs + std::abs(static_cast<int>(slot) - m_nPosition) * kMsPerSlot;
            m_nPosition = static_cast<int>(slot);
        }
    } else if (params.cfwCommand != CFWC_QUERY) {
        r.cfwError = CFWE_BAD_COMMAND;
        return r;
    }
    // An accepted go-to shares this reply, so one that starts a turn already answers busy with
    // position 0.
    r.cfwStatus = Busy(nowMs) ? CFWS_BUSY : CFWS_IDLE;
    r.cfwPosition = static_cast<std::uint16_t>(Position(nowMs));
    r.cfwResult1 = static_cast<std::uint32_t>(m_nSlots);
    return r;
}

// ---- sky ----

double CSbigSky::Drive(int axis, double plusSec, double minusSec)
{
    // A pulse that reverses the drive first takes up the slack of its gears.
    const int dir = plusSec > minusSec ? 1 : minusSec > plusSec ? -1 : 0;
    // With 0.5 s of slack, a reversing 2 s pulse counts as 1.5 s, or 4.5 pixels at the default
    // rate. Later pulses the same way lose nothing.
    if (dir != 0 && dir != m_nLastDir[axis]) {
        const double slack = m_dBacklashSec[axis];
        if (dir > 0) plusSec = std::max(0.0, plusSec - slack);
        else minusSec = std::max(0.0, minusSec - slack);
        m_nLastDir[axis] = dir;
    }
    // Zero is a valid rate and leaves that direction dead; only a negative one falls back to the
    // common rate.
    const double ratePlus = m_dRate[2 * axis] >= 0.0 ? m_dRate[2 * axis] : m_dPixelsPerSecond;
    const double rateMinus = m_dRate[2 * axis + 1] >= 0.0 ? m_dRate[2 * axis + 1] : m_dPixelsPerSecond;
    return plusSec * ratePlus - minusSec * rateMinus;
}

void CSbigSky::Pulse(double xPlusSec, double xMinusSec, double yPlusSec, double yMinusSec)
{
    double dx = Drive(0, xPlusSec, xMinusSec);
    double dy = Drive(1, yPlusSec, yMinusSec);
    // Reversal comes before the swap, so it belongs to the relay axis, not the chip axis.
    if (m_bReverseX) dx = -dx;
    if (m_bReverseY) dy = -dy;
    if (m_bSwapAxes) std::swap(dx, dy);
    m_dX += dx;
    m_dY += dy;
}

void CSbigSky::SetTime(std::int64_t nowMs)
{
    if (m_nStartMs < 0) m_nStartMs = nowMs;
    m_nNowMs = nowMs;
}

void CSbigSky::Restart()
{
    // The motion is folded into the position before the start time is cleared, because afterwards
    // both motions return 0 and the star would jump back.
    m_dX += MotionX();
    m_dY += MotionY();
    m_nStartMs = -1;
}

double CSbigSky::MotionX() const
{
    if (m_nStartMs < 0) return 0.0;
    const double t = (m_nNowMs - m_nStartMs) / 1000.0;
    double v = m_dDriftX * t;
    if (m_dPeriodSec > 0.0) v += m_dPeriodicX * std::sin(2.0 * 3.14159265358979 * t / m_dPeriodSec);
    return v;
}

double CSbigSky::MotionY() const
{
    if (m_nStartMs < 0) return 0.0;
    const double t = (m_nNowMs - m_nStartMs) / 1000.0;
    double v = m_dDriftY * t;
    // The cosine starts Y at its full amplitude while the sine starts X at zero.
    if (m_dPeriodSec > 0.0) v += m_dPeriodicY * std::cos(2.0 * 3.14159265358979 * t / m_dPeriodSec);
    return v;
}

double CSbigSky::StarX() const { return m_dX + MotionX() + TiltShiftX(); }
double CSbigSky::StarY() const { return m_dY + MotionY() + TiltShiftY(); }

double CSbigSky::Pixel(double x, double y, bool dark) const
{
    if (dark) return m_dBackground;
    const double dx = x - StarX();
    const double dy = y - StarY();
    return m_dBackground + m_dPeak * std::exp(-(dx * dx + dy * dy) / (2.0 * m_dSigma * m_dSigma));
}

void CSbigSky::RenderLine(int row, int first, int count, int bin, bool dark, std::uint16_t* out) const
{
    bin = std::max(bin, 1);
    for (int i = 0; i < count; ++i) {
        double sum = 0.0;
        // With bin 2, binned column 10 of row 5 sums columns 20 and 21 of rows 10 and 11.
        for (int by = 0; by < bin; ++by)
            for (int bx = 0; bx < bin; ++bx)
                sum += Pixel((first + i) * bin + bx, row * bin + by, dark);
        if (m_dNoise > 0.0) {
            // Seeding only when the seed changes lets the noise run on from line to line instead
            // of repeating in each.
            if (m_nSeeded != m_nNoiseSeed) {
                m_Noise.seed(m_nNoiseSeed);
                m_nSeeded = m_nNoiseSeed;
            }
            // Noise is added once per binned sample, so binning does not increase it, and the
            // floor at zero keeps the unsigned conversion in range.
            sum = std::max(0.0, sum + std::normal_distribution<double>(0.0, m_dNoise)(m_Noise));
        }
        out[i] = static_cast<std::uint16_t>(std::min(65535.0, std::floor(sum)));
    }
}

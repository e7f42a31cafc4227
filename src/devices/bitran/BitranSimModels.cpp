/*
 * Derives exposure progress and chip temperature from the timestamps passed in, with no timer or
 * thread. The exposure stores its start and length and works out state, time left and time exposed
 * afresh on a query, while the cooler integrates, so asking for its temperature moves the model
 * forward.
 */
#include "BitranSimModels.h"

#include <algorithm>
#include <cmath>

void CBitranSimExposure::Start(double seconds, std::int64_t nowMs)
{
    m_byState = BT_EXP_PREPARING;
    m_nStartMs = nowMs;
    m_nLengthMs = std::llround(std::max(0.0, seconds) * 1000.0);
}

BYTE CBitranSimExposure::State(std::int64_t nowMs) const
{
    if (m_byState == BT_EXP_IDLE) return BT_EXP_IDLE;
    const std::int64_t elapsed = nowMs - m_nStartMs;
    // The stuck fault outranks elapsed time, but not idle, so Stop still ends such an exposure.
    if (m_bStuck || elapsed < kPrepareMs) return BT_EXP_PREPARING;
    if (elapsed < kPrepareMs + m_nLengthMs) return BT_EXP_EXPOSING;
    return BT_EXP_DONE;
}

double CBitranSimExposure::Remaining(std::int64_t nowMs) const
{
    const BYTE state = State(nowMs);
    if (state == BT_EXP_PREPARING) return m_nLengthMs / 1000.0;
    if (state != BT_EXP_EXPOSING) return 0.0;
    return (m_nStartMs + kPrepareMs + m_nLengthMs - nowMs) / 1000.0;
}

double CBitranSimExposure::Exposed(std::int64_t nowMs) const
{
    const BYTE state = State(nowMs);
    if (state == BT_EXP_DONE) return m_nLengthMs / 1000.0;
    if (state != BT_EXP_EXPOSING) return 0.0;
    return (nowMs - m_nStartMs - kPrepareMs) / 1000.0;
}

void CBitranSimCooler::Advance(std::int64_t nowMs)
{
    // The first call has no earlier time to step from and just records nowMs.
    if (m_nLastMs >= 0 && nowMs > m_nLastMs) {
        const double target = m_dAmbient - kMaxDeltaC * m_nPower / 255.0;
        // An exponential step gives the same result for one long gap or many short ones; 20000 ms
        // closes about 63% of the gap.
        const double k = 1.0 - std::exp(-(nowMs - m_nLastMs) / kTimeConstantMs);
        m_dTemp += (target - m_dTemp) * k;
    }
    m_nLastMs = nowMs;
}

void CBitranSimCooler::SetPower(int power, std::int64_t nowMs)
{
    // Time up to now must be integrated at the old power first.
    Advance(nowMs);
    m_nPower = std::clamp(power, 0, 255);
}

double CBitranSimCooler::Temperature(std::int64_t nowMs)
{
    Advance(nowMs);
    return m_dTemp;
}

void BitranEncodeBcdTemperature(double tempC, BYTE& first, BYTE& second)
{
    const int tenths = std::min(999, static_cast<int>(std::lround(std::fabs(tempC) * 10.0)));
    first = static_cast<BYTE>(((tenths / 100) << 4) | ((tenths / 10) % 10));
    // The sign is dropped for zero tenths, so -0.04 encodes as 0x00, 0x00.
    second = static_cast<BYTE>((tenths % 10) | (tempC < 0 && tenths ? 0x80 : 0));
}

double BitranDecodeBcdTemperature(BYTE first, BYTE second)
{
    const int tenths = (first >> 4) * 100 + (first & 0x0F) * 10 + (second & 0x0F);
    return (second & 0x80) ? -tenths / 10.0 : tenths / 10.0;
}

/*
 * Turns camera values into protocol bytes and back, and cuts exposure times to what a model family
 * accepts. Nothing is kept between calls. Multi-byte numbers are written low byte first, and each
 * field keeps just its low 8 or 16 bits, so callers have to bring values that fit.
 */
#include "CcdBitranCodec.h"

#include <algorithm>
#include <cmath>

#include "BitranText.h"
#include "DecimalSteps.h"

namespace {

using bitran::Contains;

// Decimal cuts of a time (DecimalSteps.h): 0.29 s in hundredths is 29, though 0.29 x 100 = 28.999...
double CutTo(double t, double steps) { return camctl::WholeSteps(t, steps, -9.0e15, 9.0e15) / steps; }

}  // namespace

int CCcdBitranCodec::Truncate(double value)
{
    return static_cast<int>(camctl::WholeSteps(value, 1.0, -2147483648.0, 2147483647.0));
}

double CCcdBitranCodec::LimitExposureTime(const CString& model, int capabilityFlag, double t, bool nil)
{
    // Tested before the plain BJ rule, which this name would match too. The cut goes downward:
    // 2.57 s becomes 2.5 s, 0.257 s becomes 0.25 s.
    if (Contains(model, "BJ-42")) {
        t = std::clamp(t, 0.03, 3600.0);
        return t >= 1.0 ? CutTo(t, 10) : CutTo(t, 100);
    }
    if (Contains(model, "BJ")) {
        if (t >= 3600.0) return 3600.0;
        if (t >= 1.0) return CutTo(t, 10);
        if (t >= 0.01) return CutTo(t, 100);
        // Under 10 ms the steps are 1, 2, 4 and 8 ms and the next lower one is taken, so 0.005 s
        // gives 0.004 s; times below 1 ms are raised to 1 ms.
        if (t < 0.002) return 0.001;
        if (t < 0.004) return 0.002;
        if (t < 0.008) return 0.004;
        return 0.008;
    }
    if (Contains(model, "BT")) return std::clamp(t, 0.05, 6500.0);
    if (nil && Contains(model, "BN")) {
        t = std::max(t, capabilityFlag ? 0.1 : 0.03);
        return std::min(t, 6500.0);
    }
    return t;
}

void CCcdBitranCodec::EncodeExposureTime(double seconds, int subSet, BYTE out[3])
{
    // 2.5 s gives the bytes 2, 0, 50 on the main set; on the sub set u is 25, which gives 25, 0,
    // 0.
    const double u = subSet ? 10.0 * seconds : seconds;
    const int n = Truncate(u) & 0xFFFF;
    const int f = Truncate(100.0 * (u - n));
    out[0] = Lo(n);
    out[1] = Hi(n);
    out[2] = static_cast<BYTE>(f & 0xFF);
}

double CCcdBitranCodec::DecodeBcdTemperature(BYTE first, BYTE second)
{
    // Three decimal digits with the sign in the top bit of the second byte: 0x12, 0x85 is 125
    // tenths, so -12.5.
    const int tenths = (first >> 4) * 100 + (first & 0x0F) * 10 + (second & 0x0F);
    return (second & 0x80) ? -tenths * 0.1 : tenths * 0.1;
}

void CCcdBitranCodec::EncodeRect(const RECT& rect, BYTE out[8])
{
    const int v[4] = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = Lo(v[i]);
        out[2 * i + 1] = Hi(v[i]);
    }
}

std::vector<BYTE> CCcdBitranCodec::GuideParamsBlock(double senseX, double senseY, BYTE range, BYTE retry,
                                                    double aggressiveX, double aggressiveY)
{
    // One byte serves both axes, so the smaller aggressiveness is sent: 0.8 and 0.5 give 5.
    return {0x30,
            Tenths(senseX),
            Tenths(senseY),
            range,
            retry,
            Tenths(std::min(aggressiveX, aggressiveY)),
            0x11,
            0,
            0,
            0,
            0};
}

std::vector<BYTE> CCcdBitranCodec::GuideCalibrationBlock(BYTE direction, const double d[6])
{
    std::vector<BYTE> block = {0x31, direction};
    for (int i = 0; i < 6; ++i) block.push_back(Tenths(d[i]));
    block.push_back(0);
    return block;
}

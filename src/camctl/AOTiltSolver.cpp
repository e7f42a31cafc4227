/*
 * Finds the mirror tilt that brings a guide star back to its reference, by splitting the wanted
 * movement into parts along two neighbouring calibration vectors. The constructor sorts the four
 * vectors by direction and works out the permitted band and the pixel scales. Solve only reads
 * these, so its result depends on its arguments alone, among them the current tilt, which it
 * replaces.
 */
#include "AOTiltSolver.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185308;
constexpr double kDegreesPerRadian = 57.29577950560105;
constexpr double kArcsecPerDegree = 3600.0;

// atan2 gives negative angles for the lower half plane; a turn is added, so -90 degrees becomes
// 270 and angles can be compared in one ascending order.
double PositiveAngle(double y, double x)
{
    const double a = std::atan2(y, x);
    return a < 0 ? a + kTwoPi : a;
}

bool IsYPoint(int code)
{
    return code == CAOTiltSolver::PLUS_Y || code == CAOTiltSolver::MINUS_Y;
}

// Tilt units for a coefficient on a point: half the range per unit, signed by the tilt direction,
// truncated toward zero.
double TiltChange(int code, double coefficient)
{
    // A coefficient of 0.1 on MINUS_X gives -204.8, truncated to -204.
    const double sign = (code == CAOTiltSolver::PLUS_X || code == CAOTiltSolver::PLUS_Y) ? 1.0 : -1.0;
    return std::trunc(sign * CAOTiltSolver::kTiltCentre * coefficient);
}

int BandEdge(int relayThresholdPercent, double sign)
{
    // A threshold of 50 percent gives the edges 1024 and 3072. The clamp keeps the conversion to
    // int defined for extreme thresholds.
    const double edge = CAOTiltSolver::kTiltCentre -
                        std::trunc(sign * relayThresholdPercent * CAOTiltSolver::kTiltCentre * 0.01);
    return static_cast<int>(std::clamp(edge, -1e9, 1e9));
}

double PixelsPerArcsec(int binning, double pixelMicrons, int focalLengthMm)
{
    // Pixels of 9 micrometres at 1000 mm, unbinned, cover about 1.86 arcseconds, so the result is
    // about 0.54.
    return 1.0 / (binning * pixelMicrons / (focalLengthMm * 1000.0) * kDegreesPerRadian * kArcsecPerDegree);
}

}  // namespace

CAOTiltSolver::CAOTiltSolver(const CCcdAutoGuide& guide, const CCcdCamera& camera)
    : m_dAggressiveness(guide.Aggressiveness),
      m_nRelayThreshold(guide.RelayThreshold),
      m_nSlewRate(guide.SlewRate)
{
    static constexpr int kCodes[4] = {PLUS_X, MINUS_X, PLUS_Y, MINUS_Y};
    for (int i = 0; i < 4; ++i) {
        const double x = guide.AOPoint[i][0], y = guide.AOPoint[i][1];
        m_Points[i] = {kCodes[i], x, y, PositiveAngle(y, x)};
        m_Raw[i][0] = x;
        m_Raw[i][1] = y;
    }
    std::sort(std::begin(m_Points), std::end(m_Points),
              [](const Point& a, const Point& b) { return a.angle < b.angle; });

    m_nBandLow = BandEdge(m_nRelayThreshold, 1.0);
    m_nBandHigh = BandEdge(m_nRelayThreshold, -1.0);
    m_dPixelsPerArcsecX = PixelsPerArcsec(guide.BinningX, camera.m_dPixelWidth, guide.FocalLength);
    m_dPixelsPerArcsecY = PixelsPerArcsec(guide.BinningY, camera.m_dPixelHeight, guide.FocalLength);
}

int CAOTiltSolver::Solve(double dX, double dY, int* tiltX, int* tiltY, double rate) const
{
    const auto fail = [&]() {
        *tiltX = *tiltY = kTiltCentre;
        return 0;
    };

    // The correction moves the star back onto the reference.
    const double vx = -dX, vy = -dY;
    const double a = PositiveAngle(vy, vx);

    // A and B are the calibration points that bracket the correction's direction.
    int b = 0;
    while (b < 4 && !(m_Points[b].angle > a)) ++b;
    // Past the last angle the search wraps: B is the first point and A the fourth.
    if (b == 4) b = 0;
    const Point& A = m_Points[(b + 3) % 4];
    const Point& B = m_Points[b];
    // The decomposition needs one X and one Y tilt; two of a kind mean a broken calibration.
    if (IsYPoint(A.code) == IsYPoint(B.code)) return fail();

    // Solves v = p * A + q * B. With A = (10, 0), B = (0, 10) and v = (3, 4), det is 100, p 0.3
    // and q 0.4. Parallel vectors give det 0 and fail the finite check.
    const double det = B.y * A.x - B.x * A.y;
    const double p = (vx * B.y - vy * B.x) / det;
    const double q = (A.x * vy - A.y * vx) / det;
    if (!std::isfinite(p) || !std::isfinite(q)) return fail();

    double scale = 1.0;
    if (rate > 0) {
        // The longest movement in pixels per step: 10 arcseconds per second at 0.5 pixels per
        // arcsecond and 5 steps per second allow 1 pixel. A longer correction is shortened but
        // keeps its direction.
        const double limit =
            std::min(m_nSlewRate * m_dPixelsPerArcsecX / rate, m_nSlewRate * m_dPixelsPerArcsecY / rate);
        const double length = std::hypot(vx, vy);
        if (length > limit) scale = limit / length;
    }
    const double k = scale * m_dAggressiveness;

    const bool aIsY = IsYPoint(A.code);
    const double changeX = aIsY ? TiltChange(B.code, k * q) : TiltChange(A.code, k * p);
    const double changeY = aIsY ? TiltChange(A.code, k * p) : TiltChange(B.code, k * q);
    const double newX = *tiltX + changeX, newY = *tiltY + changeY;
    // Written as a negation so that NaN fails too. At a threshold of 100 percent the band reaches
    // 4096, which the clamp below turns into 4095.
    if (!(newX >= m_nBandLow && newX <= m_nBandHigh && newY >= m_nBandLow && newY <= m_nBandHigh)) return fail();

    *tiltX = static_cast<int>(std::clamp(newX, 0.0, static_cast<double>(kTiltMax)));
    *tiltY = static_cast<int>(std::clamp(newY, 0.0, static_cast<double>(kTiltMax)));
    return 1;
}

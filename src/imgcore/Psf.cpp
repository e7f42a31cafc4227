/*
 * Measures the width of stars on an image and finds the centre of gravity of an image region.
 * PSF::Add climbs from a given point to the local brightest pixel, has Background estimate the sky
 * level round it, has Width find the half-maximum crossings, and stores the converted width. The
 * mean and median methods then summarise the stored list and convert back to a FWHM on request.
 * The CVelImage methods at the end work apart from PSF and weight each pixel by its squared excess
 * over the region's mean.
 */
#include "Psf.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "VelImage.h"

namespace {

constexpr double kFwhmToSigma = 0.4246609;
constexpr double kSigmaToFwhm = 2.354820045829508;
constexpr double kMaxFwhm = 20.0;
constexpr int kMaxBackgroundSamples = 12;
constexpr int kFloorGap = 3;  // background samples start this far beyond the valley floor

}  // namespace

double PSF::FwhmToPsf(double fwhm)
{
    // A FWHM of 4 is kept as 2 x 0.4246609 = 0.849; PsfToFwhm multiplies by the reciprocal
    // constant and squares, which gives 4 again.
    return std::sqrt(fwhm) * kFwhmToSigma;
}

double PSF::PsfToFwhm(double w)
{
    const double f = w * kSigmaToFwhm;
    return f * f;
}

double PSF::Value(int x, int y) const
{
    double sum = 0.0;
    int n = 0;
    for (int p = 0; p < m_pImage->GetPlanes(); ++p) {
        const float* adr = m_pImage->GetImageAdr(x, y, p, 1, nullptr);
        // A plane without an address is left out of both sum and count, so it does not darken the
        // mean; with no plane at all the value is 0.
        if (!adr) continue;
        sum += *adr;
        ++n;
    }
    return n ? sum / n : 0.0;
}

// Walks from the peak down the profile to the valley floor on each of the four sides and takes the
// median of the samples found beyond it.
bool PSF::Background(int x, int y, double peak, double& background) const
{
    const int width = m_pImage->GetWidth();
    const int height = m_pImage->GetHeight();
    std::vector<double> samples;
    auto along = [&](int dirX, int dirY) {
        const bool horizontal = dirX != 0;
        const int start = horizontal ? x : y;
        const int dir = horizontal ? dirX : dirY;
        const int size = horizontal ? width : height;
        auto at = [&](int i) { return horizontal ? Value(i, y) : Value(x, i); };
        // Leftward and upward the walk stops at index 1, rightward and downward at the last index.
        const int stop = dir < 0 ? 1 : size - 1;
        double previous = peak;
        int floor = start;
        for (int i = start + dir; dir < 0 ? i >= stop : i <= stop; i += dir) {
            const double v = at(i);
            // Only a strict rise ends the walk, so flat stretches are crossed and the floor moves
            // to their far end.
            if (v > previous) break;
            previous = v;
            floor = i;
        }
        int taken = 0;
        // With a peak at 50 and the floor at 54, the samples are taken from 57 to 68. Near the
        // border a side gives fewer samples, or none.
        for (int i = floor + kFloorGap * dir; i >= 0 && i < size && taken < kMaxBackgroundSamples; i += dir, ++taken)
            samples.push_back(at(i));
    };
    along(-1, 0);
    along(1, 0);
    along(0, -1);
    along(0, 1);
    // Happens when on all four sides the floor lies too close to the border for even one sample.
    if (samples.empty()) return false;
    std::sort(samples.begin(), samples.end());
    // The median keeps a neighbouring star that covers a few of the samples from lifting the
    // background.
    background = samples[samples.size() / 2];
    return true;
}

// Half-maximum crossings on both sides along the row and the column, interpolated linearly.
bool PSF::Width(int x, int y, double peak, double background, double& fwhm) const
{
    const int width = m_pImage->GetWidth();
    const int height = m_pImage->GetHeight();
    // Add has made sure that the peak is above the background, so the peak is also above this
    // level and each walk starts on the upper side of it.
    const double half = (peak + background) / 2.0;
    auto crossing = [&](bool horizontal, int dir, double& at) {
        const int start = horizontal ? x : y;
        const int size = horizontal ? width : height;
        auto v = [&](int i) { return horizontal ? Value(i, y) : Value(x, i); };
        for (int n = start + dir; n >= 0 && n < size; n += dir) {
            const double vn = v(n);
            if (vn <= half) {
                const double inner = v(n - dir);
                // The pixel before n was still above half, so the divisor is positive. With half
                // 50, 70 at pixel 11 and 30 at pixel 12, the crossing is 12 - 20 / 40 = 11.5.
                at = n - dir * (half - vn) / (inner - vn);
                return true;
            }
        }
        return false;
    };
    double xl, xr, yt, yb;
    if (!crossing(true, -1, xl) || !crossing(true, 1, xr) || !crossing(false, -1, yt) || !crossing(false, 1, yb))
        return false;
    // The average of the row width and the column width, so an elongated star yields one value
    // between the two.
    fwhm = ((xr - xl) + (yb - yt)) / 2.0;
    return true;
}

int PSF::Add(const CPoint& point)
{
    if (!m_pImage || m_pImage->IsEmpty()) return 0;
    const int width = m_pImage->GetWidth();
    const int height = m_pImage->GetHeight();
    int x = point.x, y = point.y;
    // Climb to the brightest pixel; equal neighbours do not move it.
    for (;;) {
        // Each move goes to a strictly brighter pixel, so the climb cannot circle and must end. It
        // stops at the nearest local maximum, which need not be the brightest star around.
        double best = Value(x, y);
        int bx = x, by = y;
        static const int kSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
        for (const auto& s : kSteps) {
            const int nx = x + s[0], ny = y + s[1];
            if (nx < 0 || nx >= width || ny < 0 || ny >= height) continue;
            const double v = Value(nx, ny);
            if (v > best) best = v, bx = nx, by = ny;
        }
        if (bx == x && by == y) break;
        x = bx, y = by;
    }
    // A point outside the image that found no brighter neighbour inside it is still outside and is
    // refused here.
    if (x < 0 || x >= width || y < 0 || y >= height) return 0;
    const double peak = Value(x, y);
    double background;
    if (!Background(x, y, peak, background) || peak <= background) return 0;
    double fwhm;
    // Written as a negated range so that a width that is not a number is refused as well.
    if (!Width(x, y, peak, background, fwhm) || !(fwhm >= 0.0 && fwhm < kMaxFwhm)) return 0;
    try {
        m_List.push_back(FwhmToPsf(fwhm));
    } catch (const std::bad_alloc&) {
        // A failed push_back leaves the list as it was, so m_nCount still matches it.
        return 0;
    }
    m_nCount = static_cast<int>(m_List.size());
    return 1;
}

namespace {

bool InRange(double w)
{
    return w > 1e-6 && w < kMaxFwhm;
}

}  // namespace

int PSF::GetMeanPSF(double& value) const
{
    if (m_nCount == 0) return 0;
    double sum = 0.0;
    for (double w : m_List) sum += w;
    const double mean = sum / m_nCount;
    if (!InRange(mean)) return 0;
    value = mean;
    return 1;
}

int PSF::GetMedianPSF(double& value)
{
    if (m_nCount == 0) return 0;
    // Sorts the stored list itself, which is why the method is not const; the order in which stars
    // were added is lost.
    std::sort(m_List.begin(), m_List.end());
    const double median = m_List[static_cast<size_t>(m_nCount / 2)];
    if (!InRange(median)) return 0;
    value = median;
    return 1;
}

int PSF::GetMeanFWHM(double& fwhm) const
{
    double w;
    // The mean is formed over w and then squared back, so it is not the plain mean of the widths:
    // FWHMs of 4 and 9 give 2.5 squared = 6.25, not 6.5.
    if (!GetMeanPSF(w)) return 0;
    fwhm = PsfToFwhm(w);
    return 1;
}

int PSF::GetMedianFWHM(double& fwhm)
{
    double w;
    if (!GetMedianPSF(w)) return 0;
    fwhm = PsfToFwhm(w);
    return 1;
}

// ------------------------------------------------------------------------------------------------ centre of gravity

int CVelImage::GetCenterOfGravity(double& x, double& y, const CRect* rect) const
{
    // Two passes: the first finds the region's mean, the second sums positions over the pixels
    // brighter than it.
    if (IsEmpty()) return 0;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    if (right <= left || bottom <= top) return 0;
    const bool colour = IsColor() && GetPlanes() >= 3;
    // Display units of a pixel; with clampParts each plane's value below 0 counts as 0.
    auto value = [&](int px, int py, bool clampParts) {
        if (!colour) {
            const double v = To256(static_cast<double>(*GetImageAdr(px, py, 0, 1, nullptr)), 0);
            return clampParts ? std::max(v, 0.0) : v;
        }
        double c[3];
        for (int p = 0; p < 3; ++p) {
            c[p] = To256(static_cast<double>(*GetImageAdr(px, py, p, 1, nullptr)), p);
            if (clampParts) c[p] = std::max(c[p], 0.0);
        }
        return CalcBright(c[0], c[1], c[2]);
    };
    double sum = 0.0;
    // Values below 0 count as 0 in the mean only; the second pass compares the unclamped values
    // with it.
    for (int py = top; py < bottom; ++py)
        for (int px = left; px < right; ++px) sum += value(px, py, true);
    const double mean = sum / (static_cast<double>(right - left) * (bottom - top));
    double sw = 0.0, sx = 0.0, sy = 0.0;
    for (int py = top; py < bottom; ++py) {
        for (int px = left; px < right; ++px) {
            const double d = value(px, py, false) - mean;
            if (d <= 0.0) continue;
            // Squaring favours bright pixels: over a mean of 10, a pixel of 12 weighs 4 and one of
            // 20 weighs 100. Pixels at or below the mean have no say.
            const double w = d * d;
            sw += w;
            sx += px * w;
            sy += py * w;
        }
    }
    // A uniform region has no pixel above its mean; x and y then stay untouched.
    if (sw == 0.0) return 0;
    x = sx / sw;
    y = sy / sw;
    // The rounded centre is tested against the rectangle as the caller passed it. x and y are
    // already set when this test fails.
    const CRect bounds = rect ? *rect : CRect(0, 0, GetWidth(), GetHeight());
    const int cx = static_cast<int>(x + 0.5), cy = static_cast<int>(y + 0.5);
    return (cx >= bounds.left && cx < bounds.right && cy >= bounds.top && cy < bounds.bottom) ? 1 : 0;
}

int CVelImage::GetCenterOfGravity(int& x, int& y, const CRect* rect) const
{
    // The zeros make the result (0, 0) when no centre was found; otherwise 7.5 rounds to 8.
    double fx = 0.0, fy = 0.0;
    const int result = GetCenterOfGravity(fx, fy, rect);
    x = static_cast<int>(fx + 0.5);
    y = static_cast<int>(fy + 0.5);
    return result;
}

/*
 * Measures the samples of a clipped rectangle in two passes per plane. The first finds the
 * extremes and the sum; the second needs the finished mean for the squared deviations and also
 * gathers the samples for the median. The point version only builds a rectangle and hands it on.
 */
#include "ImgPixelInfo.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "FwException.h"

void CImgPixelInfo::Calc(CRect rect, double* maximum, double* minimum, double* mean, double* deviation,
                         double* median) const
{
    // Done before any early return, so an empty image or an area wholly outside it reports zeros.
    for (int i = 0; i < 3; ++i) {
        maximum[i] = minimum[i] = mean[i] = deviation[i] = 0.0;
        if (median) median[i] = 0.0;
    }
    if (IsEmpty()) return;
    int left, top, right, bottom;
    NormalizeRect(&rect, left, top, right, bottom);
    if (right <= left || bottom <= top) return;
    const int planes = std::min(GetPlanes(), 3);
    // Widened before multiplying, since the pixel count of a large area can exceed an int.
    const long long n = static_cast<long long>(right - left) * (bottom - top);
    std::vector<double> scratch;
    // One buffer serves all planes; it is refilled from index 0 for each. It stays empty for a
    // single pixel, so that case must leave the loop before the second pass.
    if (median && n > 1) {
        try {
            scratch.resize(static_cast<size_t>(n));
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }
    for (int p = 0; p < planes; ++p) {
        if (n == 1) {
            const double s = *GetImageAdr(left, top, p, 1, nullptr);
            maximum[p] = minimum[p] = mean[p] = s;
            if (median) median[p] = s;
            continue;
        }
        // Starting from a real sample keeps the extremes right when all values are negative.
        double hi = *GetImageAdr(left, top, p, 1, nullptr), lo = hi, sum = 0.0;
        for (int y = top; y < bottom; ++y) {
            const float* row = GetRowAdr(y, p);
            for (int x = left; x < right; ++x) {
                hi = std::max<double>(hi, row[x]);
                lo = std::min<double>(lo, row[x]);
                sum += row[x];
            }
        }
        const double m = sum / static_cast<double>(n);
        double squares = 0.0;
        size_t k = 0;
        for (int y = top; y < bottom; ++y) {
            const float* row = GetRowAdr(y, p);
            for (int x = left; x < right; ++x) {
                const double d = row[x] - m;
                squares += d * d;
                if (median) scratch[k++] = row[x];
            }
        }
        maximum[p] = hi;
        minimum[p] = lo;
        mean[p] = m;
        // Divides by n, not n - 1: samples 2 and 4 have mean 3, squares 2 and deviation 1.
        deviation[p] = std::sqrt(squares / static_cast<double>(n));
        if (median) {
            // For an even count this is the upper of the two middle samples: 1, 2, 3, 4 gives
            // index 2, value 3.
            auto middle = scratch.begin() + static_cast<std::ptrdiff_t>(n / 2);
            std::nth_element(scratch.begin(), middle, scratch.end());
            median[p] = *middle;
        }
    }
}

void CImgPixelInfo::Calc(CPoint point, int size, double* maximum, double* minimum, double* mean,
                         double* deviation, double* median) const
{
    const int h = size / 2;
    // The far edges are exclusive, hence the + 1: size 4 at x = 10 spans 8 up to 13, five columns.
    Calc(CRect(point.x - h, point.y - h, point.x + h + 1, point.y + h + 1), maximum, minimum, mean, deviation,
         median);
}
